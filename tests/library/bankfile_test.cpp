// Loading and saving bank files: the file's bytes, the comment rule, the messages, and saves
// that fail without harming the old file.
#include "library/bankfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "formats/esq_sysex.h"
#include "formats/sysex_bank.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "tests/library/bank_fixture.h"
#include "tests/support/testsupport.h"

namespace banktest {
namespace {

using namespace headless::keys;

class BankFileTest : public BankTest {
 protected:
  void SetUp() override {
    BankTest::SetUp();
    dos::internal::SetHostVariable("VDESQ_DRIVE_C", tmp.path().c_str());
    dos::ResetForTests();
  }
  void TearDown() override {
    dos::internal::hostWrite = dos::internal::DefaultHostWrite;
    dos::ResetForTests();
    dos::internal::SetHostVariable("VDESQ_DRIVE_C", nullptr);
    BankTest::TearDown();
  }
  // Keeps the text of every ShowError while it waits for its key (which it then gets).
  void CatchErrors(int count) {
    for (int i = 0; i < count; ++i) {
      host.After(10);
      host.Key(kEnter);
      machine::PostEvent(5000 + 10000ull * i, [this] { errors.push_back(ShownError()); });
    }
  }
  std::string TrimmedRow(int row) {
    std::string s = Text(2, row, 78);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  std::vector<std::string> errors;
  testsupport::TempDir tmp;
};

// A bank file image made from the layout: 0xFF, 80 comment bytes, 40 patches of 102.
std::vector<uint8_t> Image(uint8_t seed) {
  std::vector<uint8_t> b(4161);
  b[0] = 0xFF;
  for (int i = 0; i < 80; ++i) b[1 + i] = static_cast<uint8_t>('A' + (i + seed) % 26);
  for (int i = 0; i < 4080; ++i) b[81 + i] = static_cast<uint8_t>(i * 7 + seed);
  return b;
}

uint32_t PackedLocal(std::time_t t) {
  std::tm tm = *std::localtime(&t);
  uint32_t date = static_cast<uint32_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  uint32_t time = static_cast<uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return (date << 16) | time;
}

TEST_F(BankFileTest, LoadFillsTheBankAndKeepsThePatchCursor) {
  tmp.Write("BANKS/ONE.ESQ", Image(3));
  std::time_t when = 740000000;  // 1993
  std::filesystem::last_write_time(tmp.path() / "BANKS/ONE.ESQ",
                                   std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)));
  library::Bank* bank = Make('A');
  bank->currentPatch = 17;
  bank->saved = 0;
  ASSERT_TRUE(library::LoadBankFile('A', "C:\\BANKS\\ONE.ESQ"));
  std::vector<uint8_t> image = Image(3);
  EXPECT_EQ(bank->fileName.str(), "C:\\BANKS\\ONE.ESQ");
  EXPECT_EQ(bank->comment.size(), 68u);
  EXPECT_EQ(std::vector<uint8_t>(bank->comment.ch, bank->comment.ch + 80),
            std::vector<uint8_t>(image.begin() + 1, image.begin() + 81));
  for (int p = 0; p < 40; ++p)
    EXPECT_EQ(std::vector<uint8_t>(bank->patches[p].bytes, bank->patches[p].bytes + 102),
              std::vector<uint8_t>(image.begin() + 81 + p * 102, image.begin() + 81 + (p + 1) * 102));
  EXPECT_EQ(bank->saved, 1);
  EXPECT_EQ(bank->currentPatch, 17);
  EXPECT_EQ(bank->timeStamp, PackedLocal(when));
}

TEST_F(BankFileTest, LongerFilesLoadShorterOrForeignOnesAreRefused) {
  std::vector<uint8_t> longer = Image(1);
  longer.resize(5000, 0x55);
  std::vector<uint8_t> shorter = Image(1);
  shorter.resize(4160);
  std::vector<uint8_t> sequence = Image(1);
  sequence[0] = 0xFE;
  std::vector<uint8_t> ownSequence = Image(1);
  ownSequence[0] = 0xFA;
  tmp.Write("LONG.ESQ", longer);
  tmp.Write("SHORT.ESQ", shorter);
  tmp.Write("SEQ.ESQ", sequence);
  tmp.Write("VQ.ESQ", ownSequence);
  tmp.Write("EMPTY.ESQ", std::vector<uint8_t>{});
  const struct {
    const char* name;
    bool loads;
    const char* message;
  } cases[] = {
      {"C:\\LONG.ESQ", true, ""},
      {"C:\\SHORT.ESQ", false, "C:\\SHORT.ESQ is not in the proper format."},
      {"C:\\SEQ.ESQ", false, "C:\\SEQ.ESQ is a sequence, not a bank."},
      {"C:\\VQ.ESQ", false, "C:\\VQ.ESQ is not in the proper format."},
      {"C:\\EMPTY.ESQ", false, "C:\\EMPTY.ESQ is not in the proper format."},
      {"C:\\NONE.ESQ", false, "Error opening C:\\NONE.ESQ..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    library::ResetBanks();
    errors.clear();
    library::Bank* bank = Make('B');
    bank->patches[0].bytes[10] = 99;
    bank->saved = 0;
    if (!c.loads) CatchErrors(1);
    EXPECT_EQ(library::LoadBankFile('B', c.name), c.loads);
    if (c.loads) {
      EXPECT_EQ(bank->patches[39].bytes[101], longer[4160]);
      EXPECT_TRUE(errors.empty());
    } else {
      EXPECT_EQ(errors, std::vector<std::string>{c.message});
      EXPECT_EQ(bank->patches[0].bytes[10], 99) << "unchanged";
      EXPECT_EQ(bank->saved, 0);
      EXPECT_TRUE(bank->fileName.empty());
    }
  }
}

TEST_F(BankFileTest, NewBankSavesByteForByte) {
  library::Bank* bank = Make('A');
  bank->fileName = "C:\\NEW.ESQ";
  bank->saved = 0;
  ASSERT_TRUE(library::SaveBankFile('A'));
  std::vector<uint8_t> expected(4161, 0);
  expected[0] = 0xFF;
  for (int i = 1; i <= 80; ++i) expected[i] = ' ';
  for (int p = 0; p < 40; ++p)
    for (int i = 0; i < 6; ++i) expected[81 + p * 102 + i] = ' ';
  EXPECT_EQ(tmp.Read("NEW.ESQ"), expected);
  EXPECT_EQ(bank->saved, 1);
  EXPECT_NE(Text(3, 25, 7), "       ") << "the window shows the file name";
}

TEST_F(BankFileTest, TheTwelveHiddenCommentCharactersSurviveLoadAndSave) {
  tmp.Write("IN.ESQ", Image(5));
  library::Bank* bank = Make('A');
  ASSERT_TRUE(library::LoadBankFile('A', "C:\\IN.ESQ"));
  const std::vector<uint8_t> image = Image(5);
  EXPECT_EQ(bank->comment.view(), std::string(image.begin() + 1, image.begin() + 69)) << "68 shown";
  bank->fileName = "C:\\OUT.ESQ";
  ASSERT_TRUE(library::SaveBankFile('A'));
  EXPECT_EQ(tmp.Read("OUT.ESQ"), image);
}

long FailingWrite(int, const void*, unsigned long) {
  errno = ENOSPC;
  return -1;
}

TEST_F(BankFileTest, AFailedSaveKeepsTheOldFileAndTheBankUnsaved) {
  tmp.Write("KEEP.ESQ", Image(9));
  tmp.Write("NOTADIR", std::string("plain file"));
  const struct {
    const char* name;
    bool failWrites;
    const char* reason;  // the system's words after the message
  } cases[] = {{"C:\\KEEP.ESQ", true, "No space left on device."}, {"C:\\NOTADIR\\X.ESQ", false, "Not a directory."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    library::ResetBanks();
    errors.clear();
    library::Bank* bank = Make('A');
    bank->fileName = c.name;
    bank->saved = 1;
    if (c.failWrites) dos::internal::hostWrite = FailingWrite;
    CatchErrors(1);
    EXPECT_FALSE(library::SaveBankFile('A'));
    dos::internal::hostWrite = dos::internal::DefaultHostWrite;
    EXPECT_EQ(errors, std::vector<std::string>{std::string("Error writing ") + c.name + "... " + c.reason});
    EXPECT_EQ(bank->saved, 0);
    EXPECT_EQ(tmp.Read("KEEP.ESQ"), Image(9));
    EXPECT_EQ(tmp.Read("NOTADIR"), std::vector<uint8_t>({'p', 'l', 'a', 'i', 'n', ' ', 'f', 'i', 'l', 'e'}));
  }
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path())) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"KEEP.ESQ", "NOTADIR"})) << "no stray temporary file";
}

// Bank Save onto what is not a bank file: refused after the overwrite question with the save's
// own message, the thing left as it was; through a link to a regular file the save goes on.
TEST_F(BankFileTest, BankSaveWritesOnlyRegularFiles) {
  namespace fs = std::filesystem;
  config::settings.bankPath = "C:\\";
  const struct {
    const char* what;
    const char* kind;  // what NODE is
    bool link;         // the name typed is a link to NODE
  } cases[] = {{"FIFO", "fifo", false},
               {"link to a FIFO", "fifo", true},
               {"character device", "char", false},
               {"link to a character device", "char", true},
               {"link to /dev/null", "/dev/null", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(tmp.path() / "NODE.ESQ");
    fs::remove(tmp.path() / "LINK.ESQ");
    std::string kind = c.kind;
    fs::path node = kind[0] == '/' ? fs::path(kind) : tmp.path() / "NODE.ESQ";
    if (kind == "fifo") {
      ASSERT_EQ(::mkfifo(node.c_str(), 0644), 0);
    }
    if (kind == "char" && ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
      EXPECT_NE(::geteuid(), 0u) << "only root makes device nodes";
      continue;
    }
    if (c.link) fs::create_symlink(node, tmp.path() / "LINK.ESQ");
    fs::file_type before = fs::status(node).type();
    library::ResetBanks();
    errors.clear();
    library::Bank* bank = Make('A');
    bank->saved = 0;
    host.Type(c.link ? "link\r" : "node\r");
    host.Type("y");  // overwrite it
    CatchErrors(1);
    EXPECT_FALSE(library::AskAndSaveBank('A'));
    std::string typed = c.link ? "C:\\LINK.ESQ" : "C:\\NODE.ESQ";
    EXPECT_EQ(errors, std::vector<std::string>{"Error writing " + typed + "... Not a regular file."});
    EXPECT_EQ(bank->saved, 0);
    EXPECT_TRUE(bank->fileName.empty());
    EXPECT_EQ(fs::status(node).type(), before);
    if (c.link) {
      EXPECT_TRUE(fs::is_symlink(tmp.path() / "LINK.ESQ"));
    }
  }
  fs::remove(tmp.path() / "NODE.ESQ");
  fs::remove(tmp.path() / "LINK.ESQ");
  tmp.Write("real/kept.esq", Image(3));
  fs::create_symlink(tmp.path() / "real/kept.esq", tmp.path() / "LINK.ESQ");
  library::ResetBanks();
  library::Bank* bank = Make('A');
  bank->saved = 0;
  host.Type("link\r");
  host.Type("y");
  EXPECT_TRUE(library::AskAndSaveBank('A'));
  EXPECT_EQ(bank->saved, 1);
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "LINK.ESQ"));
  EXPECT_EQ(tmp.Read("real/kept.esq").size(), 4161u);
  EXPECT_NE(tmp.Read("real/kept.esq"), Image(3));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(tmp.path())) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"LINK.ESQ", "real"})) << "no stray temporary file";
}

// Another program makes a file under the name after it was found free: the save writes over it
// only when the user says so to the question that now comes, and "no" leaves it as it was.
const char* madeByOther = nullptr;  // where the other program puts its file at the save's first write
long WriteAfterAnotherMadeTheFile(int fd, const void* data, unsigned long count) {
  if (madeByOther) {
    std::ofstream(madeByOther) << "another program's";
    madeByOther = nullptr;
  }
  return dos::internal::DefaultHostWrite(fd, data, count);
}

TEST_F(BankFileTest, AFileMadeUnderAFreeNameIsWrittenOverOnlyWhenTheUserSaysSo) {
  config::settings.bankPath = "C:\\";
  const std::string path = (tmp.path() / "FRESH.ESQ").string();
  for (const char* answer : {"n", "y"}) {
    SCOPED_TRACE(answer);
    std::filesystem::remove(path);
    library::ResetBanks();
    library::Bank* bank = Make('A');
    bank->saved = 0;
    madeByOther = path.c_str();
    dos::internal::hostWrite = WriteAfterAnotherMadeTheFile;
    std::string asked;
    machine::PostEvent(5000, [&] { asked = Text(1, 1, 40); });
    host.Type("FRESH\r");
    host.After(50);
    host.Type(answer);
    bool saved = library::AskAndSaveBank('A');
    dos::internal::hostWrite = dos::internal::DefaultHostWrite;
    EXPECT_EQ(host.Pending(), 0u) << "the question was asked";
    if (*answer == 'y') {
      EXPECT_TRUE(saved);
      EXPECT_EQ(bank->saved, 1);
      EXPECT_EQ(tmp.Read("FRESH.ESQ"), library::BankFileImage(*bank));
    } else {
      EXPECT_FALSE(saved);
      EXPECT_EQ(bank->saved, 0);
      EXPECT_TRUE(bank->fileName.empty());
      std::string other = "another program's";
      EXPECT_EQ(tmp.Read("FRESH.ESQ"), std::vector<uint8_t>(other.begin(), other.end()));
    }
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"FRESH.ESQ"}) << "nothing else is left";
  }
}

// A save onto a link that leads nowhere is refused for that reason, and the link stays.
TEST_F(BankFileTest, ASaveOntoALinkToNothingSaysSo) {
  config::settings.bankPath = "C:\\";
  std::filesystem::create_symlink(tmp.path() / "gone" / "x.esq", tmp.path() / "LINK.ESQ");
  library::Bank* bank = Make('A');
  bank->saved = 0;
  host.Type("LINK\r");
  CatchErrors(1);
  EXPECT_FALSE(library::AskAndSaveBank('A'));
  EXPECT_EQ(errors, std::vector<std::string>{"Error writing C:\\LINK.ESQ... The symbolic link leads nowhere."});
  EXPECT_TRUE(std::filesystem::is_symlink(tmp.path() / "LINK.ESQ"));
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "gone"));
}

TEST_F(BankFileTest, OfferSaveAsksTheNameAndGoesOnOnlyWhenSaved) {
  config::settings.bankPath = "C:\\";
  library::Bank* bank = Make('A');
  bank->saved = 0;
  host.Type("y");       // save it?
  host.Type("kept\r");  // the name
  EXPECT_TRUE(library::OfferSave('A'));
  EXPECT_EQ(bank->fileName.str(), "C:\\KEPT.ESQ");
  EXPECT_EQ(bank->saved, 1);
  EXPECT_EQ(tmp.Read("kept.esq").size(), 4161u);

  bank->saved = 0;
  host.Type("y");
  host.Key(kEsc);  // no name
  EXPECT_FALSE(library::OfferSave('A'));

  // A save that fails must not let the caller throw the bank away.
  bank->saved = 0;
  host.Type("y");
  host.Type("other\r");
  CatchErrors(1);
  dos::internal::hostWrite = FailingWrite;
  EXPECT_FALSE(library::OfferSave('A'));
  dos::internal::hostWrite = dos::internal::DefaultHostWrite;
  EXPECT_EQ(errors, std::vector<std::string>{"Error writing C:\\OTHER.ESQ... No space left on device."});
  EXPECT_EQ(bank->fileName.str(), "C:\\KEPT.ESQ") << "the bank keeps the file it is in";
  EXPECT_EQ(bank->saved, 0);
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "OTHER.ESQ"));
}

// Files of system-exclusive dumps (.syx): the whole screen's text, a patch's bytes, and a
// program whose bytes differ with the seed.
using Bytes = std::vector<uint8_t>;
std::string ScreenText(headless::HeadlessHost& screen) {
  std::string all;
  for (int row = 1; row <= 25; ++row) all += screen.Text(1, row, 80) + "\n";
  return all;
}
std::string TrimmedText(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
Bytes PatchOf(const library::Bank* bank, int p) { return Bytes(bank->patches[p].bytes, bank->patches[p].bytes + 102); }

Bytes Program(uint8_t seed) {
  Bytes p(102);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 11 + seed);
  for (int i = 0; i < 6; ++i) p[i] = static_cast<uint8_t>("ABCDEF"[i] + seed % 20);
  return p;
}

TEST_F(BankFileTest, ARealSyxAllProgramsDumpShowsItsFortyNames) {
  auto dir = testsupport::RealDataDir();
  if (!dir) GTEST_SKIP() << "no real dumps beside the source tree (../shared/realdata)";
  std::filesystem::copy_file(*dir / "panels_Esqhits2.syx", tmp.path() / "esqhits2.syx");
  library::Bank* bank = Make('A');
  bank->saved = 1;
  ASSERT_TRUE(library::LoadBankFile('A', "C:\\ESQHITS2.SYX"));
  EXPECT_EQ(bank->fileName.str(), "C:\\ESQHITS2.ESQ");
  EXPECT_EQ(bank->saved, 0);
  formats::FrameParts frame;
  ASSERT_TRUE(formats::ReadFrame(testsupport::ReadBytes(*dir / "panels_Esqhits2.syx"), frame).ok());
  std::string screen = ScreenText(host);
  for (int p = 0; p < 40; ++p) {
    EXPECT_EQ(PatchOf(bank, p), Bytes(frame.data.begin() + p * 102, frame.data.begin() + (p + 1) * 102));
    std::string name = TrimmedText(formats::PatchName(bank->patches[p]).str());
    EXPECT_NE(screen.find(name), std::string::npos) << "patch " << p + 1 << " " << name;
  }
}

// A dump loaded from a download folder is saved in the bank directory, under the dump's own
// Linux name (not its short alias) in its own case; the window's foot shows a readable name.
TEST_F(BankFileTest, ADumpFromElsewhereIsSavedInTheBankDirectoryUnderItsOwnName) {
  std::filesystem::create_directories(tmp.path() / "Downloads");
  std::filesystem::create_directories(tmp.path() / "banks");
  Bytes dump = formats::BuildFrame(0, formats::kSingleProgramDump, Program(3));
  tmp.Write("Downloads/panels_Esqhits2.syx", dump);
  config::settings.bankPath = "C:\\BANKS\\";
  library::Bank* bank = Make('A');
  ASSERT_TRUE(library::LoadBankFile('A', "C:\\DOWNLOADS\\PANELS_ESQHITS2.SYX"));
  EXPECT_EQ(bank->fileName.str(), "C:\\BANKS\\PANELS_ESQHITS2.ESQ");
  EXPECT_NE(ScreenText(host).find(" PANELS_ESQH~.ESQ"), std::string::npos) << ScreenText(host);
  ASSERT_TRUE(library::SaveBankFile('A'));
  EXPECT_EQ(testsupport::ReadBytes(tmp.path() / "banks" / "panels_Esqhits2.esq").size(), 4161u);
  std::vector<std::string> downloads;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path() / "Downloads")) downloads.push_back(e.path().filename());
  EXPECT_EQ(downloads, std::vector<std::string>{"panels_Esqhits2.syx"}) << "nothing written beside the download";
}

TEST_F(BankFileTest, SyxSingleProgramDumpsFillTheFirstPatchesAndSaveWritesABankFile) {
  Bytes file;
  for (uint8_t i = 0; i < 3; ++i) {
    Bytes frame = formats::BuildFrame(i, formats::kSingleProgramDump, Program(i));
    file.insert(file.end(), frame.begin(), frame.end());
  }
  tmp.Write("three.syx", file);
  library::Bank* bank = Make('A');
  ASSERT_TRUE(library::LoadBankFile('A', "C:\\THREE.SYX"));
  for (int p = 0; p < 3; ++p) EXPECT_EQ(PatchOf(bank, p), Program(static_cast<uint8_t>(p)));
  Bytes blank(102, 0);
  std::fill(blank.begin(), blank.begin() + 6, ' ');
  for (int p = 3; p < 40; ++p) EXPECT_EQ(PatchOf(bank, p), blank) << "patch " << p + 1;
  EXPECT_EQ(bank->saved, 0);
  EXPECT_NE(ScreenText(host).find("ABCDEF"), std::string::npos);

  // Save writes three.esq, a bank file of those patches, in the dump's own case; the dump stays
  // as it was.
  EXPECT_EQ(bank->fileName.str(), "C:\\THREE.ESQ");
  ASSERT_TRUE(library::SaveBankFile('A'));
  EXPECT_EQ(testsupport::ReadBytes(tmp.path() / "three.syx"), file);
  Bytes saved = testsupport::ReadBytes(tmp.path() / "three.esq");
  ASSERT_EQ(saved.size(), 4161u);
  EXPECT_EQ(saved[0], 0xFF);
  EXPECT_EQ(Bytes(saved.begin() + 81 + 102, saved.begin() + 81 + 204), Program(1));
  EXPECT_EQ(bank->saved, 1);

  // A single program alone is a bank of one patch.
  tmp.Write("one.syx", formats::BuildFrame(0, formats::kSingleProgramDump, Program(7)));
  ASSERT_TRUE(library::LoadBankFile('A', "C:\\ONE.SYX"));
  EXPECT_EQ(PatchOf(bank, 0), Program(7));
  EXPECT_EQ(PatchOf(bank, 1), blank);
  EXPECT_EQ(bank->fileName.str(), "C:\\ONE.ESQ");
}

// A save is of the kind its name says: a .syx name gets the all-programs dump on the configured
// channel (it was a bank file under the .syx name), .MDX and .BNK the other librarians' banks,
// any other name a bank file; each loads back as the same 40 patches.
TEST_F(BankFileTest, SaveWritesTheKindOfFileItsNameSaysAndItLoadsBack) {
  config::settings.midiChannel = 5;
  Bytes patches;
  for (uint8_t p = 0; p < 40; ++p) {
    Bytes program = Program(p);
    patches.insert(patches.end(), program.begin(), program.end());
  }
  const struct {
    const char* name;   // as saved
    const char* file;   // as it is on the disk
    Bytes bytes;
  } cases[] = {
      {"C:\\EXPORT.SYX", "export.syx", formats::BuildFrame(4, formats::kAllProgramsDump, patches)},
      {"C:\\EXPORT.MDX", "export.mdx", formats::WriteSysexBank(patches, formats::kMidiex, 4)},
      {"C:\\EXPORT.BNK", "export.bnk", formats::WriteSysexBank(patches, formats::kEsqlib, 4)},
      {"C:\\EXPORT.ESQ", "export.esq", [&] {
         Bytes file(81, ' ');
         file[0] = 0xFF;
         file.insert(file.end(), patches.begin(), patches.end());
         return file;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    library::ResetBanks();
    library::Bank* bank = Make('A');
    for (int p = 0; p < 40; ++p) std::memcpy(bank->patches[p].bytes, patches.data() + p * 102, 102);
    std::memset(bank->comment.ch, ' ', 80);
    bank->fileName = c.name;
    dos::NoteTypedName(c.file);
    ASSERT_TRUE(library::SaveBankFile('A'));
    EXPECT_EQ(bank->saved, 1);
    Bytes written = testsupport::ReadBytes(tmp.path() / c.file);
    EXPECT_EQ(written, c.bytes);
    if (written[0] == 0xF0) {
      EXPECT_EQ(written[3], 4) << "the configured channel";
    }

    Make('B');
    ASSERT_TRUE(library::LoadBankFile('B', c.name));
    for (int p = 0; p < 40; ++p) EXPECT_EQ(PatchOf(library::BankAt('B'), p), PatchOf(bank, p)) << "patch " << p + 1;
  }
  EXPECT_EQ(testsupport::ReadBytes(tmp.path() / "export.syx").size(), 8166u);
}

TEST_F(BankFileTest, SyxFilesThatHoldNoBankAreRefusedAndTheBankStaysAsItWas) {
  Bytes all = formats::BuildFrame(0, formats::kAllProgramsDump, Bytes(4080, 0x21));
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
    library::ResetBanks();
    library::Bank* bank = Make('B');
    bank->patches[0].bytes[10] = 99;
    bank->saved = 1;
    bank->fileName = "C:\\KEEP.ESQ";
    errors.clear();
    CatchErrors(1);
    std::string name = std::string("C:\\") + c.file;
    EXPECT_FALSE(library::LoadBankFile('B', name));
    EXPECT_EQ(errors, std::vector<std::string>{name + " is not in the proper format."});
    EXPECT_EQ(bank->patches[0].bytes[10], 99);
    EXPECT_EQ(bank->saved, 1);
    EXPECT_EQ(bank->fileName.str(), "C:\\KEEP.ESQ");
  }
}

}  // namespace
}  // namespace banktest
