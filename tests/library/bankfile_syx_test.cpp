// Bank Load of a file of system-exclusive dumps (.syx): an all-programs dump, single-program
// dumps into the first patches, refusals that leave the bank alone, and the bank file name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/esq_sysex.h"
#include "library/bankfile.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "tests/library/bank_fixture.h"
#include "tests/support/testsupport.h"

namespace banktest {
namespace {

using namespace headless::keys;
using Bytes = std::vector<uint8_t>;

class SyxLoadTest : public BankTest {
 protected:
  void SetUp() override {
    BankTest::SetUp();
    dos::internal::SetHostVariable("VDESQ_DRIVE_C", tmp.path().c_str());
    dos::ResetForTests();
    UseBankFiles();
  }
  void TearDown() override {
    dos::ResetForTests();
    dos::internal::SetHostVariable("VDESQ_DRIVE_C", nullptr);
    BankTest::TearDown();
  }
  void CatchError() {
    host.After(10);
    host.Key(kEnter);
    machine::PostEvent(5000, [this] { error = Trimmed(Text(2, 1, 78)); });
  }
  static std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  std::string Screen() {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += Text(1, row, 80) + "\n";
    return all;
  }
  static Bytes PatchOf(const Bank* bank, int p) { return Bytes(bank->patches[p].bytes, bank->patches[p].bytes + 102); }
  std::string error;
  testsupport::TempDir tmp;
};

Bytes Program(uint8_t seed) {
  Bytes p(102);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 11 + seed);
  for (int i = 0; i < 6; ++i) p[i] = static_cast<uint8_t>("ABCDEF"[i] + seed % 20);
  return p;
}

TEST_F(SyxLoadTest, ARealAllProgramsDumpShowsItsFortyNames) {
  auto dir = testsupport::RealDataDir();
  if (!dir) GTEST_SKIP() << "no real dumps beside the source tree (../shared/realdata)";
  std::filesystem::copy_file(*dir / "panels_Esqhits2.syx", tmp.path() / "esqhits2.syx");
  Bank* bank = Make('A');
  bank->saved = 1;
  ASSERT_TRUE(LoadBankFile('A', "C:\\ESQHITS2.SYX"));
  EXPECT_EQ(bank->fileName.str(), "C:\\ESQHITS2.ESQ");
  EXPECT_EQ(bank->saved, 0);
  FrameParts frame;
  ASSERT_TRUE(ReadFrame(testsupport::ReadBytes(*dir / "panels_Esqhits2.syx"), frame).ok());
  std::string screen = Screen();
  for (int p = 0; p < 40; ++p) {
    EXPECT_EQ(PatchOf(bank, p), Bytes(frame.data.begin() + p * 102, frame.data.begin() + (p + 1) * 102));
    std::string name = Trimmed(PatchName(bank->patches[p]).str());
    EXPECT_NE(screen.find(name), std::string::npos) << "patch " << p + 1 << " " << name;
  }
}

TEST_F(SyxLoadTest, SingleProgramDumpsFillTheFirstPatchesAndSaveWritesABankFile) {
  Bytes file;
  for (uint8_t i = 0; i < 3; ++i) {
    Bytes frame = BuildFrame(i, kSingleProgramDump, Program(i));
    file.insert(file.end(), frame.begin(), frame.end());
  }
  tmp.Write("three.syx", file);
  Bank* bank = Make('A');
  ASSERT_TRUE(LoadBankFile('A', "C:\\THREE.SYX"));
  for (int p = 0; p < 3; ++p) EXPECT_EQ(PatchOf(bank, p), Program(static_cast<uint8_t>(p)));
  Bytes blank(102, 0);
  std::fill(blank.begin(), blank.begin() + 6, ' ');
  for (int p = 3; p < 40; ++p) EXPECT_EQ(PatchOf(bank, p), blank) << "patch " << p + 1;
  EXPECT_EQ(bank->saved, 0);
  EXPECT_NE(Screen().find("ABCDEF"), std::string::npos);

  // Save writes THREE.ESQ, a bank file of those patches; the dump stays as it was.
  EXPECT_EQ(bank->fileName.str(), "C:\\THREE.ESQ");
  ASSERT_TRUE(SaveBankFile('A'));
  EXPECT_EQ(testsupport::ReadBytes(tmp.path() / "three.syx"), file);
  Bytes saved = testsupport::ReadBytes(tmp.path() / "THREE.ESQ");
  ASSERT_EQ(saved.size(), 4161u);
  EXPECT_EQ(saved[0], 0xFF);
  EXPECT_EQ(Bytes(saved.begin() + 81 + 102, saved.begin() + 81 + 204), Program(1));
  EXPECT_EQ(bank->saved, 1);

  // A single program alone is a bank of one patch.
  tmp.Write("one.syx", BuildFrame(0, kSingleProgramDump, Program(7)));
  ASSERT_TRUE(LoadBankFile('A', "C:\\ONE.SYX"));
  EXPECT_EQ(PatchOf(bank, 0), Program(7));
  EXPECT_EQ(PatchOf(bank, 1), blank);
  EXPECT_EQ(bank->fileName.str(), "C:\\ONE.ESQ");
}

TEST_F(SyxLoadTest, DumpsThatHoldNoBankAreRefusedAndTheBankStaysAsItWas) {
  Bytes all = BuildFrame(0, kAllProgramsDump, Bytes(4080, 0x21));
  const struct {
    const char* file;
    Bytes bytes;
  } cases[] = {
      {"CUT.SYX", Bytes(all.begin(), all.begin() + 5000)},
      {"YAMAHA.SYX", {0xF0, 0x43, 0x00, 0x09, 0x20, 0x00, 0x01, 0x02, 0x03, 0xF7}},
      {"OTHER.SYX", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7, 0xF0, 0x7E, 0x7F, 0x06, 0x02, 0xF7}},
      {"HUGE.SYX", [] {
         Bytes b(70000, 0x00);
         b[0] = 0xF0;
         return b;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    tmp.Write(c.file, c.bytes);
    ResetBanks();
    UseBankFiles();
    Bank* bank = Make('B');
    bank->patches[0].bytes[10] = 99;
    bank->saved = 1;
    bank->fileName = "C:\\KEEP.ESQ";
    error.clear();
    CatchError();
    std::string name = std::string("C:\\") + c.file;
    EXPECT_FALSE(LoadBankFile('B', name));
    EXPECT_EQ(error, name + " is not in the proper format.");
    EXPECT_EQ(bank->patches[0].bytes[10], 99);
    EXPECT_EQ(bank->saved, 1);
    EXPECT_EQ(bank->fileName.str(), "C:\\KEEP.ESQ");
  }
}

}  // namespace
}  // namespace banktest
