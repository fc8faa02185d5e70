#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// The user settings that start-up reads, the menu and dialogs change, and the end writes back.
struct GameSettings {
    uint8_t FullScreen = 0;
    uint8_t DisplaySpeed = 0;
    uint8_t TextSkip1 = 1;
    uint8_t TextSkip2 = 1;
    uint8_t BaseColor[4] = {64, 64, 240, 160};  // red, green, blue, opacity
    char FontName[32] = {};                     // CP932, NUL-terminated
    uint8_t EnableVoice = 1;
    uint8_t EnableBgm = 1;
    uint8_t EnableSe = 1;
    uint8_t MainVolume = 50;
    uint8_t BgmVolume = 50;
    uint8_t VoiceVolume = 50;
    uint8_t SeVolume = 50;
    uint8_t reserved = 0;
};
static_assert(sizeof(GameSettings) == 48);

extern GameSettings Settings;

// Settings ints.
extern int32_t MessageWait;
extern int32_t MessageSkip;
extern int32_t StreamSize;
extern int32_t SkipFrame;
extern int32_t RefreshRate;
extern int32_t SoundFreq;
extern int32_t SoundPriority;
inline constexpr int32_t ScreenWidth = 800;
inline constexpr int32_t ScreenHeight = 600;

// Option flags.
extern int32_t SelectDriverOption;
extern int32_t ForcePacks;
extern int32_t DebugMode;
extern int32_t RelativeCursorMode;
extern int32_t NoMmxOption;
extern int32_t SoundSwitch;

extern std::string ProgramFolder;     // with its trailing '/', or empty
extern std::string SettingsFilePath;  // ProgramFolder + "orventis.ini"
extern std::string CommandLineText;

inline constexpr const char kSettingsSection[] = "ORVENTIS";
inline constexpr const char kSettingsFileName[] = "orventis.ini";

// Back to the values before start-up read anything (for tests and a fresh start).
void ResetSettings();

// Reads every key of the section into Settings and the settings ints; appends Options to CommandLineText.
void ReadSettingsFile(const std::string& path);
// Writes every key but Options. windowed is the display device's state at the end.
bool WriteSettingsFile(const std::string& path, bool windowed, std::string* error = nullptr);

// Reads arguments from a command-line text, expanding response files (@file). The text from
// settingsFrom on came from the settings file's Options, which a response-file error then names.
class ArgReader {
public:
    explicit ArgReader(const char* text, size_t settingsFrom = std::string::npos);
    ~ArgReader();
    ArgReader(const ArgReader&) = delete;
    ArgReader& operator=(const ArgReader&) = delete;

    // The next argument, or null at the end. Valid until the next call.
    const char* Next();
    const char* NextToken();

private:
    static constexpr size_t kTokenSize = 256;
    char token_[kTokenSize] = {};
    const char* start_;
    const char* position_;
    size_t settingsFrom_;
    int state_ = 1;  // 1 the text, 2 a response file, 0 finished
    std::FILE* file_ = nullptr;
};

// Next token of a response file into buffer (256 bytes), or null at its end.
const char* ReadResponseToken(char* buffer, std::FILE* file);

// Quotes one argument so that the reader gives it back unchanged.
std::string QuoteArgument(const std::string& argument);

void GetProgramFolder(const char* commandLine);
// The options of commandLine; settingsFrom as for ArgReader.
void ParseOptions(const char* commandLine, size_t settingsFrom = std::string::npos);
