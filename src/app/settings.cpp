/*
 * Holds the program-wide settings and option flags, moves them between globals and one section of
 * an ini file, and splits command-line text into arguments. ReadSettingsFile assigns the settings
 * and adds the file's Options to CommandLineText, so that text has to be parsed after the read for
 * them to count. ParseOptions then overrides single values. One tokeniser serves both the command
 * line and response files, so quoting works alike in both.
 */
#include "app/settings.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/speed_tables.h"
#include "base/misc.h"
#include "base/private_profile.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

// FontName stays all zero until ResetSettings or ReadSettingsFile fills it.
GameSettings Settings;
// MessageWait and MessageSkip are indices into the speed tables, not delays: 2 stands for 200 and
// 3 for 600, which are also the starting speeds there.
int32_t MessageWait = 2;
int32_t MessageSkip = 3;
int32_t StreamSize = 4;
int32_t SkipFrame = 1;
int32_t RefreshRate = 0;
int32_t SoundFreq = 0;
int32_t SoundPriority = 0;
int32_t SelectDriverOption = 0;
int32_t ForcePacks = 0;
int32_t DebugMode = 0;
int32_t RelativeCursorMode = 0;
int32_t NoMmxOption = 0;
int32_t SoundSwitch = 1;
std::string ProgramFolder;
std::string SettingsFilePath;
std::string CommandLineText;

namespace {

const char kDefaultFont[] = "ＭＳ 明朝";

// atoi, but saturating instead of overflowing.
int32_t ToInt(const std::string& text) {
    // Text without leading digits gives 0, and whatever follows the digits is ignored: "12abc"
    // reads as 12.
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A value as the file gives it; missing keys give the default text.
std::string Value(const PrivateProfile& ini, const char* key, const char* fallback) {
    std::string v = ini.GetString(kSettingsSection, key, fallback);
    if (v.size() > 255) v.resize(platform::CharBoundaryBefore(v, 255));
    return v;
}

// A 0/1 switch: an empty value gives the default, any non-zero number counts as on.
uint8_t Switch(const PrivateProfile& ini, const char* key, uint8_t fallback) {
    // Text that is not a number reads as 0 and so means off, while "-1" means on.
    std::string v = Value(ini, key, fallback ? "1" : "0");
    if (v.empty()) return fallback;
    return ToInt(v) != 0 ? 1 : 0;
}

// Out-of-range numbers are clamped rather than replaced: "250" gives 100 and "-5" gives 0. A
// missing or empty value gives 50.
uint8_t Volume(const PrivateProfile& ini, const char* key) {
    std::string v = Value(ini, key, "50");
    if (v.empty()) return 50;
    int32_t n = ToInt(v);
    return static_cast<uint8_t>(n < 0 ? 0 : n > 100 ? 100 : n);
}

// A settings int: empty or negative gives fallback.
int32_t Number(const PrivateProfile& ini, const char* key, int32_t fallback) {
    std::string v = Value(ini, key, std::to_string(fallback).c_str());
    if (v.empty()) return fallback;
    int32_t n = ToInt(v);
    return n < 0 ? fallback : n;
}

// ReadSettingsFile puts 1 in place of any other number, such as 3.
bool IsSkipFrameValue(int32_t n) { return n == 0 || n == 1 || n == 2 || n == 4 || n == 8 || n == 16; }

void ReadBaseColor(const std::string& v) {
    const uint8_t defaults[4] = {64, 64, 240, 160};
    std::memcpy(Settings.BaseColor, defaults, 4);
    int parts[4];
    // sscanf stops at the first part that does not parse, so "10,20" gives 10, 20, 240, 160. Blank
    // text answers a negative count and the loop does not run.
    int n = std::sscanf(v.c_str(), "%d,%d,%d,%d", &parts[0], &parts[1], &parts[2], &parts[3]);
    // Missing components keep their defaults.
    for (int i = 0; i < n && i < 4; ++i) Settings.BaseColor[i] = static_cast<uint8_t>(parts[i]);
}

void SetFontName(const std::string& v) {
    std::string name = v.empty() ? kDefaultFont : v;
    // At most 31 bytes are copied into the cleared field, so a NUL always follows the name.
    size_t n = platform::CharBoundaryBefore(name, sizeof Settings.FontName - 1);
    std::memset(Settings.FontName, 0, sizeof Settings.FontName);
    std::memcpy(Settings.FontName, name.data(), n);
}

bool IsSeparator(int c, bool inFile) { return c == ' ' || c == '\t' || (inFile && c == '\n'); }

// Shared tokeniser: next() answers the next character or -1 at the end, peek() the one after.
template <typename Next, typename Peek>
bool ReadToken(char* buffer, bool inFile, Next next, Peek peek) {
    size_t n = 0;
    int c = next();
    while (c != -1 && IsSeparator(c, inFile)) c = next();
    // Only the end of input before a token answers false; a quoted empty argument is a token of
    // length 0 and answers true.
    if (c == -1) return false;
    bool quoted = false;
    for (; c != -1; c = next()) {
        // In a file a line end closes the token even inside quotes.
        if (inFile && c == '\n') break;
        if (!quoted && (c == ' ' || c == '\t')) break;
        // A backslash is special only before a quote, which is then stored as a plain character;
        // elsewhere it is kept.
        if (c == '\\' && peek() == '"') {
            c = next();
        } else if (c == '"') {
            // Quotes are dropped and may open in mid-token: a"b c"d becomes the single token ab
            // cd.
            quoted = !quoted;
            continue;
        }
        // Bytes past 255 are read but not stored, so the rest of a long token does not turn up as
        // the next one. The 256th byte is kept for the NUL.
        if (n < 255) buffer[n++] = static_cast<char>(c);
    }
    buffer[n] = '\0';
    return true;
}

}  // namespace

void ResetSettings() {
    Settings = GameSettings{};
    // A fresh GameSettings has an empty font name, so the default is put in separately.
    SetFontName("");
    MessageWait = 2;
    MessageSkip = 3;
    StreamSize = 4;
    SkipFrame = 1;
    RefreshRate = SoundFreq = SoundPriority = 0;
    SelectDriverOption = ForcePacks = DebugMode = RelativeCursorMode = NoMmxOption = 0;
    SoundSwitch = 1;
    ProgramFolder.clear();
    SettingsFilePath.clear();
    CommandLineText.clear();
}

void ReadSettingsFile(const std::string& path) {
    PrivateProfile ini;
    ini.Load(path);  // unreadable reads as missing: every default
    // Just the exact text "1" means full screen; the fallback "2" therefore gives 0.
    Settings.FullScreen = Value(ini, "FullScreen", "2") == "1" ? 1 : 0;
    Settings.DisplaySpeed = Switch(ini, "DisplaySpeed", 0);
    Settings.TextSkip1 = Switch(ini, "TextSkip1", 1);
    Settings.TextSkip2 = Switch(ini, "TextSkip2", 1);
    std::string color = Value(ini, "BaseColor", "64,64,240,160");
    ReadBaseColor(color.empty() ? "64,64,240,160" : color);
    SetFontName(Value(ini, "FontName", kDefaultFont));
    Settings.EnableVoice = Switch(ini, "EnableVoice", 1);
    Settings.EnableBgm = Switch(ini, "EnableBgm", 1);
    Settings.EnableSe = Switch(ini, "EnableSe", 1);
    Settings.MainVolume = Volume(ini, "MainVolume");
    Settings.BgmVolume = Volume(ini, "BgmVolume");
    Settings.VoiceVolume = Volume(ini, "VoiceVolume");
    Settings.SeVolume = Volume(ini, "SeVolume");
    SkipFrame = Number(ini, "SkipFrame", 1);
    if (!IsSkipFrameValue(SkipFrame)) SkipFrame = 1;
    RefreshRate = Number(ini, "RefreshRate", 0);
    SoundFreq = Number(ini, "SoundFreq", 0);
    SoundPriority = Number(ini, "SoundPriority", 0);
    StreamSize = Number(ini, "StreamSize", 4);
    MessageWait = Number(ini, "MessageWait", 2);
    // Keeps the index within the four message speeds: 4 becomes 2. MessageSkip is held to its five
    // speeds below. The speeds themselves change only through SetMessageSpeed and SetSkipSpeed.
    if (MessageWait > 3) MessageWait = 2;
    MessageSkip = Number(ini, "MessageSkip", 3);
    if (MessageSkip > 4) MessageSkip = 3;
    std::string options = Value(ini, "Options", "");
    // Each call appends again. The length of CommandLineText before the call is the offset that
    // ArgReader takes as settingsFrom.
    if (!options.empty()) CommandLineText += " " + options;
}

// FullScreen is written from windowed, not from Settings.FullScreen. The two message speeds are
// taken back from the current values in the speed tables, not from MessageWait and MessageSkip, so
// indices that were read but not applied are not what gets saved.
bool WriteSettingsFile(const std::string& path, bool windowed, std::string* error) {
    PrivateProfile ini;
    // The present contents are loaded first because Options is not set below and has to survive
    // the save.
    if (!ini.Load(path)) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    auto set = [&](const char* key, const std::string& value) { ini.SetString(kSettingsSection, key, value); };
    auto flag = [](uint8_t v) { return std::string(v ? "1" : "0"); };
    char color[64];
    std::snprintf(color, sizeof color, "%d,%d,%d,%d", Settings.BaseColor[0], Settings.BaseColor[1],
                  Settings.BaseColor[2], Settings.BaseColor[3]);
    set("FullScreen", windowed ? "0" : "1");
    set("DisplaySpeed", flag(Settings.DisplaySpeed));
    set("TextSkip1", flag(Settings.TextSkip1));
    set("TextSkip2", flag(Settings.TextSkip2));
    set("BaseColor", color);
    set("FontName", std::string(Settings.FontName, strnlen(Settings.FontName, sizeof Settings.FontName)));
    set("EnableVoice", std::to_string(Settings.EnableVoice));
    set("EnableBgm", std::to_string(Settings.EnableBgm));
    set("EnableSe", std::to_string(Settings.EnableSe));
    set("MainVolume", std::to_string(Settings.MainVolume));
    set("BgmVolume", std::to_string(Settings.BgmVolume));
    set("VoiceVolume", std::to_string(Settings.VoiceVolume));
    set("SeVolume", std::to_string(Settings.SeVolume));
    set("SkipFrame", std::to_string(SkipFrame));
    set("RefreshRate", std::to_string(RefreshRate));
    set("SoundFreq", std::to_string(SoundFreq));
    set("SoundPriority", std::to_string(SoundPriority));
    set("StreamSize", std::to_string(StreamSize));
    set("MessageWait", std::to_string(GetMessageSpeedIndex()));
    set("MessageSkip", std::to_string(GetSkipSpeedIndex()));
    return ini.Save(path, error);
}

// The text is not copied: it must outlive the reader and stay unchanged while it is read. Null
// counts as empty text.
ArgReader::ArgReader(const char* text, size_t settingsFrom)
    : start_(text ? text : ""), position_(start_), settingsFrom_(settingsFrom) {}

ArgReader::~ArgReader() {
    // A file is still open here when the caller stops in the middle of a response file, as
    // GetProgramFolder may.
    if (file_) std::fclose(file_);
}

// Reads from the text alone and gives back an @file token unexpanded; Next does the expanding.
const char* ArgReader::NextToken() {
    auto next = [this]() -> int {
        if (*position_ == '\0') return -1;
        // The cast keeps byte 0xFF from looking like the end mark -1.
        return static_cast<unsigned char>(*position_++);
    };
    auto peek = [this]() -> int { return *position_ ? static_cast<unsigned char>(*position_) : -1; };
    if (!ReadToken(token_, false, next, peek)) {
        state_ = 0;
        return nullptr;
    }
    // The last token is still returned; state 0 makes the following Next answer null.
    if (*position_ == '\0') state_ = 0;
    return token_;
}

const char* ReadResponseToken(char* buffer, std::FILE* file) {
    auto next = [file]() -> int {
        int c = std::fgetc(file);
        while (c == '\r') c = std::fgetc(file);  // text mode
        return c == EOF ? -1 : c;
    };
    auto peek = [file]() -> int {
        int c = std::fgetc(file);
        // One character of push-back is all that stdio guarantees, and all that the tokeniser
        // needs.
        if (c != EOF) std::ungetc(c, file);
        return c == EOF ? -1 : c;
    };
    return ReadToken(buffer, true, next, peek) ? buffer : nullptr;
}

const char* ArgReader::Next() {
    for (;;) {
        if (state_ == 2) {
            // Tokens from a response file are returned as they are, so an @name inside one is not
            // expanded.
            if (ReadResponseToken(token_, file_)) return token_;
            std::fclose(file_);
            file_ = nullptr;
            // Goes on with the text after the @file argument, if there is any.
            state_ = *position_ ? 1 : 0;
            continue;
        }
        if (state_ == 0) return nullptr;
        // Taken before NextToken moves the position. With the text "game @a" and settingsFrom 4,
        // the second token starts at 5, so the error names the settings file.
        const size_t tokenStart = std::strspn(position_, " \t") + static_cast<size_t>(position_ - start_);
        const char* token = NextToken();
        if (!token) return nullptr;
        if (token[0] != '@') return token;
        file_ = FileExists(token + 1) ? std::fopen(token + 1, "r") : nullptr;  // no FIFO or device
        if (!file_) {
            char text[340];
            if (settingsFrom_ != std::string::npos && tokenStart >= settingsFrom_)
                std::snprintf(text, sizeof text, "File not found '%s' (Options in %s)", token + 1, kSettingsFileName);
            else
                std::snprintf(text, sizeof text, "File not found '%s'", token + 1);
            platform::MessageBoxRequest request;
            request.text = text;
            request.caption = "Error";
            request.icon = platform::MessageIcon::Warning;
            platform::ShowMessageBox(request);
            // A missing response file ends the program, so Next does not return and objects on the
            // callers' stacks are not destroyed.
            std::exit(1);
        }
        state_ = 2;
    }
}

std::string QuoteArgument(const std::string& argument) {
    // An empty argument is quoted too, since otherwise it would vanish between the separators.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string out = "\"";
    for (char c : argument) {
        // Matches the tokeniser's escape: a "b" is written as "a \"b\"".
        if (c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

namespace {
// '/' is never a trail byte, so the last one ends the folder whatever the encoding of the name.
void SetProgramFolderFrom(const char* path) { ProgramFolder = platform::FolderOf(path); }
}  // namespace

// Uses the first argument that does not start with '-' and applies no options. If there is none,
// ProgramFolder keeps its value.
void GetProgramFolder(const char* commandLine) {
    ArgReader reader(commandLine);
    while (const char* arg = reader.Next()) {
        if (arg[0] != '-') {
            SetProgramFolderFrom(arg);
            return;
        }
    }
}

void ParseOptions(const char* commandLine, size_t settingsFrom) {
    // DebugMode alone is reset; the other flags keep what an earlier call set.
    DebugMode = 0;
    bool programSeen = false;
    ArgReader reader(commandLine, settingsFrom);
    while (const char* arg = reader.Next()) {
        if (arg[0] != '-') {
            if (!programSeen) SetProgramFolderFrom(arg);
            programSeen = true;
            continue;
        }
        // Long options stop here, known or not, so they never reach the letter switch.
        if (arg[1] == '-') {
            if (platform::EqualsNoCase(arg + 2, "SELDRIVER")) SelectDriverOption = 1;
            continue;
        }
        // Only the first letter counts, in either case, so "-window" acts as -W.
        switch (platform::AsciiUpper(arg[1])) {
            case 'A':
                ForcePacks = 1;
                break;
            case 'D':
                // "-D2" gives 2; "-D" and "-D3" give 1.
                DebugMode = arg[2] == '2' ? 2 : 1;
                break;
            case 'I':
                RelativeCursorMode = 1;
                break;
            case 'M':
                NoMmxOption = 1;
                break;
            case 'S':
                SoundSwitch = 0;
                break;
            case 'W':
                // ReadSettingsFile assigns this field as well, so -W holds only when parsed after
                // it.
                Settings.FullScreen = 0;
                break;
            default:
                break;  // -E, -O and the rest: no effect
        }
    }
}
