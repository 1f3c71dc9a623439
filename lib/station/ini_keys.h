#pragma once
// The keys of OrviGUI.ini that the controller reads, each with its lookup, the 1-based character
// positions of its value (counted from the line's first character, not from the key) and its
// conversion.
//
// Lookups:
//   Begins    the line must begin with the key; every line is looked at, uncut, the last wins
//   Anywhere  the key may stand anywhere in the line; uncut, the last wins
//   LastLine  as FindLineInFile: each line cut at "//", the key anywhere (case-sensitive), the
//             last wins
// Nothing is trimmed from a line but its CR, so a blank before or after "=" shifts the value.
// Numbers are read with "." as the decimal point whatever the locale. A value that does not
// convert is an error naming the file, the key and the line.
#include <cstdint>
#include <string>
#include <vector>

namespace station {

enum class KeyLookup { Begins, Anywhere, LastLine };

enum class KeyValue {
    Integer,          // whole number; missing: 0
    Real,             // decimal number with "."; missing: 0.0
    Text,             // the characters as they stand; missing: empty
    TextNoBlanks,     // the characters with every blank removed; missing: empty
    FirstWord,        // the characters up to the first blank, as a whole number; missing: 0
    TextAfterEquals,  // the line's text after its first "=" (up to a second "="); missing: empty
    LineBeginsWithKey,  // present when the line found begins with the key; no value
};

struct IniKey {
    const char* key;
    KeyLookup lookup;
    int first;  // 1-based first character of the value
    int last;   // 1-based last character (a shorter line ends the value)
    KeyValue value;
};

namespace ini {
// Capture and live-view launchers.
inline constexpr IniKey kArchiveFlag{"archive_flag=", KeyLookup::Anywhere, 14, 23, KeyValue::Integer};
inline constexpr IniKey kDetectProcesses{"#detect_processes=", KeyLookup::Anywhere, 19, 28, KeyValue::Integer};
inline constexpr IniKey kCaptureProgram{"CaptureProgram=", KeyLookup::Begins, 16, 65, KeyValue::TextNoBlanks};
inline constexpr IniKey kCameraList{"cameralist=", KeyLookup::Begins, 12, 61, KeyValue::Text};
inline constexpr IniKey kFirstCamera{"1st_Camera_number=", KeyLookup::Begins, 19, 48, KeyValue::Text};
// Start-up: the station camera.
inline constexpr IniKey kCameraListAtStart{"cameralist=", KeyLookup::Begins, 12, 61, KeyValue::FirstWord};
inline constexpr IniKey kFirstCameraAtStart{"1st_Camera_number=", KeyLookup::Begins, 19, 68, KeyValue::Integer};
// Calibration and session check.
inline constexpr IniKey kMinimumStarCount{"minimumStarCount=", KeyLookup::Anywhere, 18, 27, KeyValue::Integer};
inline constexpr IniKey kOCArcmin{"O-C(arcmin)=", KeyLookup::Anywhere, 13, 22, KeyValue::Real};
inline constexpr IniKey kTessanMinimum{"TessanMinimum=", KeyLookup::Anywhere, 15, 24, KeyValue::Integer};
// Confirmation, submission, archive.
inline constexpr IniKey kConfirmationProgram{"ConfirmationProgram=", KeyLookup::LastLine, 1, 0, KeyValue::Text};
inline constexpr IniKey kIncludeExtraBinFiles{"IncludeExtraBinFiles=true", KeyLookup::LastLine, 0, 0,
                                              KeyValue::LineBeginsWithKey};
inline constexpr IniKey kArchivePathBase{"ArchivePath_base=", KeyLookup::LastLine, 0, 0, KeyValue::TextAfterEquals};
// FTP and mail.
inline constexpr IniKey kFtpSite{"ftpsite=", KeyLookup::LastLine, 9, 28, KeyValue::Text};
inline constexpr IniKey kFtpUser{"ftpuser=", KeyLookup::LastLine, 9, 28, KeyValue::Text};
inline constexpr IniKey kFtpPassword{"ftppassword=", KeyLookup::LastLine, 13, 32, KeyValue::Text};
inline constexpr IniKey kFtpDir{"ftpdir=", KeyLookup::LastLine, 8, 27, KeyValue::Text};
inline constexpr IniKey kRecipient4{"IdMessage1.Recipients.Address4=", KeyLookup::LastLine, 32, 71, KeyValue::Text};
inline constexpr IniKey kRecipient3{"IdMessage1.Recipients.Address3=", KeyLookup::LastLine, 32, 71, KeyValue::Text};
inline constexpr IniKey kRecipient2{"IdMessage1.Recipients.Address2=", KeyLookup::LastLine, 32, 71, KeyValue::Text};
inline constexpr IniKey kRecipient1{"IdMessage1.Recipients.Address1=", KeyLookup::LastLine, 32, 71, KeyValue::Text};
inline constexpr IniKey kSmtpServer{"smtpserver=", KeyLookup::LastLine, 0, 0, KeyValue::TextAfterEquals};
inline constexpr IniKey kSmtpUser{"smtpuser=", KeyLookup::LastLine, 0, 0, KeyValue::TextAfterEquals};
inline constexpr IniKey kSmtpCaFile{"smtpcafile=", KeyLookup::LastLine, 0, 0, KeyValue::TextAfterEquals};
inline constexpr IniKey kSmtpFrom{"smtpfrom=", KeyLookup::LastLine, 0, 0, KeyValue::TextAfterEquals};
inline constexpr IniKey kSmtpPort{"smtpport=", KeyLookup::LastLine, 0, 0, KeyValue::TextAfterEquals};
}  // namespace ini

// One line that a lookup matched.
struct KeyLine {
    int number = 0;    // 1-based line number in the file
    std::string line;  // the line (for LastLine: cut at "//")
};

// What a lookup found: the matching lines in file order (LastLine: only the last), and the
// value of the last. `found` is false when no line matched; the value is then the missing one.
struct KeyResult {
    bool found = false;
    std::vector<KeyLine> lines;
    std::string text;      // Text, TextNoBlanks, TextAfterEquals: the value; numbers: their text
    int64_t integer = 0;   // Integer, FirstWord
    double real = 0.0;     // Real
    bool present = false;  // LineBeginsWithKey
};

// The settings file's lines, read once (CR removed).
class SettingsFile {
public:
    // Throws std::runtime_error naming the file when it cannot be read.
    static SettingsFile Load(const std::string& path);
    SettingsFile(std::string path, std::vector<std::string> lines);

    const std::string& Path() const { return path_; }
    const std::vector<std::string>& Lines() const { return lines_; }

    // Looks the key up and converts the last matching line's value. Throws std::runtime_error
    // "<file> line <n>: the value of <key> ... is not ..." when it does not convert.
    KeyResult Find(const IniKey& key) const;
    // The lines that the key's lookup matches, in file order, without taking a value.
    std::vector<KeyLine> MatchingLines(const IniKey& key) const;
    // The value of one matched line, converted as the key says (throws as Find does).
    KeyResult ValueOf(const IniKey& key, const KeyLine& line) const;

private:
    std::string path_;
    std::vector<std::string> lines_;
};

// Whether the line holds the key by the key's own lookup: at its start for Begins, anywhere
// otherwise.
bool KeyMatches(const IniKey& key, const std::string& line);

// The line that the LastLine lookup of the key finds in the file (cut at "//"), without taking a
// value; empty when no line holds the key. Throws std::runtime_error naming the file when it
// cannot be read.
std::string LastKeyLine(const std::string& file, const IniKey& key);

// The characters first..last (1-based, inclusive) of the line; a shorter line ends them.
std::string CharactersOf(const std::string& line, int first, int last);

// Whole number and decimal conversions ("." as the point, whatever the locale; an optional
// sign; nothing else, not even blanks). False when the text does not convert, also for a whole
// number beyond 32 bits (the programs' integers) and for "nan" or "inf".
bool ParseWholeNumber(const std::string& text, int64_t& value);
bool ParseDecimalNumber(const std::string& text, double& value);

}  // namespace station
