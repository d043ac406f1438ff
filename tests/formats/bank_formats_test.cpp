// The table of bank formats: which row reads a file, and every row's writer read back by its
// own reader.
#include "formats/bank_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/esq_sysex.h"
#include "formats/syx_bank.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes SamplePatchBytes() {
  Bytes bytes(formats::kBankDataSize);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  return bytes;
}

TEST(BankFormats, TheNameAndTheFirstByteChooseTheReader) {
  struct Row {
    const char* name;
    uint8_t first;
    const char* reader;  // the extension of the row that reads it
  };
  const Row rows[] = {
      {"a.esq", 0xFF, ".ESQ"},         {"DIR.SYX/a.ESQ", 0xFF, ".ESQ"}, {"a.syx", 0xF0, ".SYX"},
      {"a.Syx", 0xF0, ".SYX"},         {"a.mdx", 0xF0, ".MDX"},         {"a.BNK", 0xF0, ".BNK"},
      // A dump under another name is read as dumps; anything else by the bank file's reader,
      // which says what it is.
      {"a.esq", 0xF0, ".SYX"},         {"a", 0xF0, ".SYX"},             {"a.txt", 0xF0, ".SYX"},
      {"a.bnk", 0xFF, ".ESQ"},         {"a.syx", 0xFE, ".ESQ"},         {"a.mdx", 0x00, ".ESQ"},
      {"C:\\B\\X.MDX", 0xF0, ".MDX"},
  };
  for (const Row& row : rows) {
    Bytes bytes = {row.first, 0x0F};
    EXPECT_EQ(formats::BankFormatOf(row.name, bytes).extension, row.reader) << row.name << " " << int(row.first);
  }
  EXPECT_EQ(formats::BankFormatOf("a.syx", {}).extension, ".ESQ");
  EXPECT_EQ(formats::BankFormatOfName("a.seq"), nullptr);
  EXPECT_EQ(formats::BankFormatOfName("bank"), nullptr);
  EXPECT_EQ(formats::BankFormatOfName("banks.syx/bank"), nullptr);
}

TEST(BankFormats, EveryWriterIsReadBackByItsOwnReader) {
  formats::BankImage bank;
  bank.patches = SamplePatchBytes();
  bank.count = formats::kBankPatchCount;
  for (std::size_t i = 0; i < bank.comment.size(); ++i) bank.comment[i] = static_cast<uint8_t>('A' + i % 26);
  for (const formats::BankFormat& format : formats::BankFormats()) {
    SCOPED_TRACE(std::string(format.extension));
    Bytes file = format.write(bank, 4);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file[0], format.firstByte);
    EXPECT_LE(file.size(), format.readSize);
    if (format.least) {
      EXPECT_EQ(file.size(), format.least);
    }
    EXPECT_EQ(&formats::BankFormatOf(std::string("x") + std::string(format.extension), file), &format);
    formats::BankImage back;
    ASSERT_TRUE(format.read(file, back).ok());
    EXPECT_EQ(back.patches, bank.patches);
    EXPECT_EQ(back.count, formats::kBankPatchCount);
    if (file[0] == formats::kSysexStart) {
      EXPECT_EQ(file[formats::kFrameChannelOffset], 4) << "the channel given";
      EXPECT_EQ(back.comment, formats::BankImage::BlankComment()) << "a dump keeps no comment";
    } else {
      EXPECT_EQ(back.comment, bank.comment);
    }
  }
}

TEST(BankFormats, TheDumpsReaderRefusesAFileLongerThanDumpsCanBe) {
  const formats::BankFormat& dumps = *formats::BankFormatOfName("x.syx");
  formats::BankImage bank;
  bank.patches = SamplePatchBytes();
  Bytes file = dumps.write(bank, 0);
  file.resize(formats::kSyxReadLimit, 0);
  formats::BankImage back;
  EXPECT_TRUE(dumps.read(file, back).ok());
  file.push_back(0);
  formats::ReadResult tooLong = dumps.read(file, back);
  EXPECT_EQ(tooLong.verdict, formats::Verdict::kTooLong);
  EXPECT_EQ(tooLong.position, formats::kSyxReadLimit);
  EXPECT_EQ(formats::BankReadSize(), formats::kSyxReadLimit + 1);
}

}  // namespace
