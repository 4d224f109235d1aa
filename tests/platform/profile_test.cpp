/*
 * Checks reading and writing of INI files, both through the calls in the Windows style and through
 * CProfileFile, which holds a file in memory between Load and Save. Tests usually write raw bytes
 * into a temporary folder, run the calls on that path and compare either the values read or the
 * file's exact bytes. Names and values are Shift-JIS, so much of the input uses characters whose
 * second byte looks like a backslash, a bracket or a letter. Code that scans byte by byte would
 * fail on these. Another thread through the tests is that what is read can be written back.
 */
#include "platform/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "platform/sjis.h"
#include "tests/testutil.h"

namespace {

const std::string kSo = "\x83\x5C";  // "ソ": trail "\"
const std::string kZo = "\x83\x5D";  // "ゾ": trail "]"
// kA and kDi differ only in their second byte, 0x41 against 0x61. Folding case byte by byte would
// make them the same key.
const std::string kA = "\x83\x41";   // "ア": trail "A"
const std::string kDi = "\x83\x61";  // "ヂ": trail "a"

class Profile : public ::testing::Test
{
protected:
    std::string Path(const char* name = "p.ini") const { return m_dir.filePath(name).toStdString(); }
    // The file is opened without text mode, so line ends and embedded NULs reach the disk just as
    // given.
    void WriteFile(const std::string& bytes, const char* name = "p.ini") const
    {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    }
    // A missing file gives a marker and not an empty string, so a test can tell it from an empty
    // file.
    std::string ReadFile(const char* name = "p.ini") const
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        return f.readAll().toStdString();
    }
    // Hidden entries are listed too, so a temporary file left behind by a write would show up.
    QStringList Entries() const { return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(Profile, ReadsWithTheWindowsRules)
{
    // Line ends are mixed and blanks surround the key and its value on purpose; the reader has to
    // cope with both.
    WriteFile("; a comment\r\n"
              "[IRC]\n"
              "  Nick =  " + kSo + "nick  \r\n"
              "Quoted=\" two  blanks \"\n"
              "Single='x'\n"
              "Unpaired=\"x'\n"
              "Inner=a\"b\"\n"
              "Empty=\n"
              "Equals=a=b\n"
              "Dup=first\n"
              "dup=second\n"
              ";Hidden=1\n"
              "[" + kZo + "]\n"
              "Key=zo\n"
              "[irc]\n"
              "Late=1\n"
              "[Other]\n"
              + kA + "=upper\n");
    const std::string p = Path();
    struct Case { std::string section, key, expected; };
    // Quotes go only when the same kind encloses the whole value: 'x' gives x, while "x' and a"b"
    // stay as they are. The first "=" splits a line, so Equals=a=b gives a=b.
    const Case cases[] = {
        {"irc", "NICK", kSo + "nick"},
        {"IRC", "Quoted", " two  blanks "},
        {"IRC", "Single", "x"},
        {"IRC", "Unpaired", "\"x'"},
        {"IRC", "Inner", "a\"b\""},
        {"IRC", "Empty", ""},
        {"IRC", "Equals", "a=b"},
        {"IRC", "DUP", "first"},
        {"IRC", ";Hidden", "dflt"},
        {"IRC", "Late", "dflt"}, // only the first section of a name counts
        {kZo, "key", "zo"},      // "]" as a trail byte does not close the header
        {"Other", kA, "upper"},
        {"Other", kDi, "dflt"},  // trail bytes are never case-folded
        {"Missing", "Nick", "dflt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "dflt", p), c.expected) << c.section << "/" << c.key;
    // A default is trimmed at its end as well, even though it does not come from the file.
    EXPECT_EQ(GetPrivateProfileString("IRC", "None", "with blanks  ", p), "with blanks");
    EXPECT_EQ(GetPrivateProfileString("IRC", "None", nullptr, p), "");
    EXPECT_EQ(GetPrivateProfileString("IRC", "Nick", "dflt", Path("absent.ini")), "dflt");

    // Listings: NUL after each name.
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", p), std::string("IRC\0", 4) + kZo + std::string("\0irc\0Other\0", 11));
    // The length is given because a plain literal would stop at the NUL that ends the name.
    EXPECT_EQ(GetPrivateProfileString(kZo, nullptr, "", p), std::string("Key\0", 4));
    EXPECT_EQ(GetPrivateProfileString(kZo, "", "", p), std::string("Key\0", 4));
    // A listing keeps both Dup and dup although a lookup finds only the first. The commented line
    // is left out, and so is Late, which stands in the second section of that name.
    EXPECT_EQ(GetPrivateProfileKeys("irc", p),
              (CStringList{"Nick", "Quoted", "Single", "Unpaired", "Inner", "Empty", "Equals", "Dup", "dup"}));
    EXPECT_EQ(GetPrivateProfileSectionNames(p), (CStringList{"IRC", kZo, "irc", "Other"}));
    EXPECT_EQ(GetPrivateProfileSection("other", p), CStringList{kA + "=upper"});
    EXPECT_EQ(GetPrivateProfileSection("none", p), CStringList{});
}

TEST_F(Profile, LongValuesAreCutAfterAWholeCharacter)
{
    const std::string exact(PROFILE_MAX_VALUE, 'a');
    // The lead byte of kSo falls on the last byte allowed. Cutting there would leave half a
    // character, so the value ends one byte earlier.
    const std::string splitChar = std::string(PROFILE_MAX_VALUE - 1, 'b') + kSo + "tail";
    WriteFile("[S]\r\nLong=" + exact + "xyz\r\nSplit=" + splitChar + "\r\n");
    EXPECT_EQ(GetPrivateProfileString("S", "Long", "", Path()), exact);
    EXPECT_EQ(GetPrivateProfileString("S", "Split", "", Path()), std::string(PROFILE_MAX_VALUE - 1, 'b'));
}

// A lone CR ends a line as LF and CR LF do: no name or value read holds a line break, so
// whatever is read can be written back.
TEST_F(Profile, LoneCarriageReturnEndsALine)
{
    // The CR inside "[\r]" splits that text into two lines, so it does not form a section header.
    WriteFile("[S]\rNick=a\rb=c\n[\r]\nk=v\r\n");
    const std::string p = Path();
    EXPECT_EQ(GetPrivateProfileString("S", "Nick", "", p), "a");
    EXPECT_EQ(GetPrivateProfileString("S", "b", "", p), "c");
    CProfileFile file;
    ASSERT_TRUE(file.Load(p));
    const std::optional<std::string> nick = file.GetValue("S", "Nick");
    ASSERT_TRUE(nick.has_value());
    // SetValue refuses values with a line break, so this would fail if the value read had kept the
    // CR.
    EXPECT_TRUE(file.SetValue("S", "Copy", *nick));
}

// A value is handed out as the C string the Windows calls return: up to its first NUL. Read
// back, it can be written again.
TEST_F(Profile, ValuesEndAtTheirFirstNul)
{
    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs in the string. In "12\0003" the escape takes three
    // octal digits, so the bytes are 12, a NUL and then the digit 3.
    WriteFile("[S]\r\nPlain=ab\0cd\r\nQuoted=\"x\0y\"\r\nNumber=12\0003\r\nFirst=\0rest\r\n"s);
    const std::string p = Path();
    EXPECT_EQ(GetPrivateProfileString("S", "Plain", "", p), "ab");
    // The quotes have to go before the value is cut at the NUL; the other way round the opening
    // quote would stay.
    EXPECT_EQ(GetPrivateProfileString("S", "Quoted", "", p), "x");
    // The key exists with an empty value, so the default is not used.
    EXPECT_EQ(GetPrivateProfileString("S", "First", "def", p), "");
    EXPECT_EQ(GetPrivateProfileInt("S", "Number", 9, p), 12);
    // The default is cut at its NUL in the same way.
    EXPECT_EQ(GetPrivateProfileString("S", "Missing", "de\0f"s, p), "de");
    CProfileFile file;
    ASSERT_TRUE(file.Load(p));
    const std::optional<std::string> plain = file.GetValue("S", "Plain");
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE(file.SetValue("S", "Copy", *plain));
    // Names too.
    WriteFile("[S\0x]\r\nK\0ey=v\r\n"s);
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", p), "v");
}

TEST_F(Profile, ReadsIntegers)
{
    WriteFile("[N]\na=42\nb=-7\nc=12abc\nd=abc\ne=\nf=4294967295\ng=+5\nh=\"9\"\ni=99999999999\n");
    struct Case { const char* key; int expected; };
    // Digits count up to the first other character, so 12abc gives 12 and abc gives 0. An empty
    // value, like a missing key, gives the default 55. 4294967295 is 0xFFFFFFFF and reads as -1;
    // 99999999999 does not fit 32 bits and is held at that same limit, where wrapping round would
    // give 1215752191.
    const Case cases[] = {
        {"a", 42}, {"b", -7}, {"c", 12}, {"d", 0}, {"e", 55}, {"f", -1}, {"g", 5}, {"h", 9}, {"i", -1}, {"z", 55},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileInt("N", c.key, 55, Path()), c.expected) << c.key;
}

TEST_F(Profile, WritesInPlaceAndKeepsTheRestOfTheFile)
{
    WriteFile("; kept comment\n"
              "[IRC]\n"
              "Nick=old\n"
              "; inner comment\n"
              "\n"
              "[Browser]\n"
              "Path=" + kSo + "\\x\n");
    const std::string p = Path();
    ASSERT_TRUE(WritePrivateProfileString("irc", "NICK", "new", p));       // the file's spelling is kept
    // The section's end lies before its trailing blank lines, so the gap ahead of [Browser]
    // survives.
    ASSERT_TRUE(WritePrivateProfileString("IRC", "Mail", "a@b", p));       // at the section's end
    ASSERT_TRUE(WritePrivateProfileString("Server0", "Port", "6667", p));  // a new section at the end
    ASSERT_TRUE(WritePrivateProfileString(std::string("Server0"), std::string("ServerName"), kDi + "host", p));
    // The whole file comes back with CR LF although it was written with LF, while comments, order
    // and the untouched Path line stay. A blank line is put before the new section.
    EXPECT_EQ(ReadFile(), "; kept comment\r\n"
                          "[IRC]\r\n"
                          "Nick=new\r\n"
                          "; inner comment\r\n"
                          "Mail=a@b\r\n"
                          "\r\n"
                          "[Browser]\r\n"
                          "Path=" + kSo + "\\x\r\n"
                          "\r\n"
                          "[Server0]\r\n"
                          "Port=6667\r\n"
                          "ServerName=" + kDi + "host\r\n");
    EXPECT_EQ(GetPrivateProfileString("browser", "path", "", p), kSo + "\\x");
}

TEST_F(Profile, NullValueDeletesTheKeyAndNullKeyTheSection)
{
    WriteFile("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
    const std::string p = Path();
    ASSERT_TRUE(WritePrivateProfileString("a", "X", nullptr, p));
    EXPECT_EQ(ReadFile(), "[A]\r\ny=2\r\n[B]\r\nz=3\r\n");
    ASSERT_TRUE(WritePrivateProfileString("b", nullptr, nullptr, p));
    EXPECT_EQ(ReadFile(), "[A]\r\ny=2\r\n");
    // Deleting what is not there changes nothing and creates no file.
    EXPECT_TRUE(WritePrivateProfileString("A", "none", nullptr, p));
    // Deleting succeeds even when the file itself does not exist.
    EXPECT_TRUE(WritePrivateProfileString("none", nullptr, nullptr, Path("new.ini")));
    EXPECT_EQ(ReadFile("new.ini"), "<missing>");
    EXPECT_EQ(ReadFile(), "[A]\r\ny=2\r\n");
}

TEST_F(Profile, RefusesArgumentsThatWouldBreakTheLines)
{
    WriteFile("[A]\r\nx=1\r\n");
    const std::string p = Path();
    // Written as it is, this value would turn into three lines and add a section B.
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "1\r\n[B]\r\ny=2", p));
    // The line would be k=v=1, which reads back as key k with the value v=1.
    EXPECT_FALSE(WritePrivateProfileString("A", "k=v", "1", p));
    EXPECT_FALSE(WritePrivateProfileString("A]", "k", "1", p));
    EXPECT_FALSE(WritePrivateProfileString("A", "", "1", p));
    // The line would read back as a comment.
    EXPECT_FALSE(WritePrivateProfileString("A", ";k", "1", p));
    EXPECT_FALSE(WritePrivateProfileString("A", std::string("k\0z", 3), "1", p));
    // A lead byte without its trail at the end would take the "]" or "=" after it.
    EXPECT_FALSE(WritePrivateProfileString("\x93", "k", "1", p));
    // Here the lone lead byte follows a complete character, so the check has to step through whole
    // characters and cannot look at the last byte alone.
    EXPECT_FALSE(WritePrivateProfileString("A" + kA + "\x93", "k", "1", p));
    EXPECT_FALSE(WritePrivateProfileString("A", "k\x93", "1", p));
    // Each refusal must come before anything is written: the file is still byte for byte the same.
    EXPECT_EQ(ReadFile(), "[A]\r\nx=1\r\n");
    // A "]" that is a trail byte is part of the name.
    ASSERT_TRUE(WritePrivateProfileString(kZo, "k", "1", p));
    EXPECT_EQ(GetPrivateProfileString(kZo, "k", "", p), "1");
}

TEST_F(Profile, AQuotedValueReadsBackAsItWasWritten)
{
    const std::string p = Path();
    // Values the reader would trim or strip: outer blanks and tabs, paired quotes, a lone quote,
    // and quotes inside outer blanks. The plain ones must come through too.
    const char* values[] = {"plain", " a b ", "\ttab", "end ", "\"q\"", "'q'", "\"half", "\"", "", "a \"b\" c", " \"x\" "};
    for (const char* v : values) {
        SCOPED_TRACE(v);
        ASSERT_TRUE(WritePrivateProfileString("S", "k", QuoteProfileValue(v), p));
        EXPECT_EQ(GetPrivateProfileString("S", "k", "", p), v);
    }
    // Only what the reader would change is quoted.
    EXPECT_EQ(QuoteProfileValue("a b"), "a b");
    // Without the quotes the leading blank would be trimmed on reading.
    EXPECT_EQ(QuoteProfileValue(" a"), "\" a\"");
}

TEST_F(Profile, ReplacesTheFileAtomicallyKeepingItsMode)
{
    const std::string p = Path();
    ASSERT_TRUE(WritePrivateProfileString("A", "x", "1", p));
    struct stat st;
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    ASSERT_EQ(::chmod(p.c_str(), 0600), 0);
    // st still holds the result of the first stat, which is the inode before the second write.
    const ino_t before = st.st_ino;
    ASSERT_TRUE(WritePrivateProfileString("A", "x", "2", p));
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_NE(st.st_ino, before); // a new file took the old one's place
    // The replacement leaves no temporary file in the folder.
    EXPECT_EQ(Entries(), QStringList{"p.ini"});

    // A link stays a link; the file it names is replaced.
    ASSERT_TRUE(QFile::link(m_dir.filePath("p.ini"), m_dir.filePath("link.ini")));
    ASSERT_TRUE(WritePrivateProfileString("A", "x", "3", Path("link.ini")));
    EXPECT_TRUE(QFileInfo(m_dir.filePath("link.ini")).isSymLink());
    EXPECT_EQ(GetPrivateProfileString("A", "x", "", p), "3");

    // A missing folder is not created; the write fails.
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "1", Path("no-such-folder/p.ini")));
}

TEST_F(Profile, ShiftJisPathsGoThroughTheFileSystemEdge)
{
    // Folder "ソ" (trail byte "\"), given with a Windows separator.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(SjisToQString(kSo)));
    // Of the four 0x5C bytes added here only two are separators; the other two are trail bytes of
    // kSo. Splitting the path byte by byte would break the folder's name and the file's.
    const std::string sjisPath = LocalPathToSjis(m_dir.path().toStdString()) + "\\" + kSo + "\\" + kSo + ".ini";
    ASSERT_TRUE(WritePrivateProfileString("A", "x", kSo, sjisPath));
    EXPECT_TRUE(QFile::exists(m_dir.path() + "/" + SjisToQString(kSo) + "/" + SjisToQString(kSo) + ".ini"));
    EXPECT_EQ(GetPrivateProfileString("A", "x", "", sjisPath), kSo);
}

TEST_F(Profile, ProfileFileBatchesChanges)
{
    CProfileFile f;
    // Loading a file that does not exist succeeds and gives an empty profile.
    ASSERT_TRUE(f.Load(Path()));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(f.SetValue("S", "line" + std::to_string(i), std::to_string(i)));
    // Names are matched without regard to case. The result tells whether a key was removed, so the
    // second attempt gives false.
    EXPECT_TRUE(f.DeleteKey("s", "LINE1"));
    EXPECT_FALSE(f.DeleteKey("s", "line1"));
    ASSERT_TRUE(f.Save(Path()));
    // The section is the first thing in the file, so no blank line precedes it.
    EXPECT_EQ(ReadFile(), "[S]\r\nline0=0\r\nline2=2\r\n");
    EXPECT_EQ(f.GetValue("S", "line2"), std::optional<std::string>("2"));
    EXPECT_EQ(f.GetValue("S", "line1"), std::nullopt);
    // No Save follows: this checks the copy in memory only.
    EXPECT_TRUE(f.DeleteSection("S"));
    EXPECT_EQ(f.SectionNames(), CStringList{});
}
