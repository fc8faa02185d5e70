/*
 * Opens the title's archives, prepares sounds, fonts and system data, and then plays sessions
 * until one answers 0. Run wraps PlayGames so that script state, channels and archives are taken
 * down after a failure as well, before the error goes on to the caller. RunCommand serves the
 * menu; for a load or a step back it only leaves a number in MenuRequest for the running game to
 * act on.
 */
#include "screens/title_game.h"

#include <sys/stat.h>

#include <cstdio>

#include "app/dialog_boxes.h"
#include "app/frame.h"
#include "app/game_main.h"
#include "app/menu_request.h"
#include "app/settings.h"
#include "archive/archive.h"
#include "archive/title_archives.h"
#include "base/act.h"
#include "base/misc.h"
#include "platform/block_pool.h"
#include "platform/files.h"
#include "platform/font_service.h"
#include "platform/text_encoding.h"
#include "presentation/game_session.h"
#include "presentation/prompts.h"
#include "presentation/sound_cues.h"
#include "resources/menu_resources.h"
#include "screens/debug_dialogs.h"
#include "screens/save_load_dialog.h"
#include "screens/save_slots.h"
#include "screens/settings_dialogs.h"
#include "screens/slot_load.h"
#include "screens/system_data.h"
#include "script/script_services.h"
#include "script/text_script.h"
#include "sound/sound.h"
#include "sound/system_sound.h"

namespace {

void CheckLeak(const BlockPool& pool, int line) {
    size_t used = 0;
    pool.GetUsage(&used, nullptr, nullptr, nullptr);
    if (used != 0) AssertBox("alloc_size == 0", "main", line, nullptr);
}

// The position in this table is the number under which LoadSystemSound gets the sound, so the
// order matters; nullptr ends the loop.
const char* const kSystemSounds[] = {"SUBMIT.WAV", "CANCEL.WAV", nullptr};

// A title copied from a case-blind file system may spell its packs "SYSTEM.SAF" or its folder "Data".
std::string DataPath(const std::string& folder, const char* name) {
    return platform::FindPathNoCase(folder, name).value_or(folder + name);
}

void PreloadSystemSounds() {
    if (!IsSoundEnabled()) return;
    for (int i = 0; kSystemSounds[i]; ++i) {
        uint32_t size = 0;
        ArchiveBuffer bytes(LoadArchiveEntry(SystemArchive, kSystemSounds[i], nullptr, &size));
        LoadSystemSound(i, bytes.get(), size);
    }
}

void PlayGames() {
    // With system.saf in the working folder, that folder is the base; otherwise it is the data
    // folder beside it. DataPath joins folder and name as they are, so the slash has to be
    // appended.
    BaseFolder = FileExists(DataPath("./", "system.saf").c_str()) ? "./" : DataPath("../", "data") + "/";
    SystemArchive = OpenArchive(DataPath(BaseFolder, "system.saf").c_str());
    // A loose _start.txt selects folders in place of the script and sound packs unless ForcePacks
    // is set; system.saf is opened as a pack in both cases.
    if (FileExists(DataPath(BaseFolder, "script/data/_start.txt").c_str()) && !ForcePacks) {
        ScriptArchive = OpenFolderArchive(DataPath(BaseFolder, "script/data").c_str());
        SoundArchive = OpenFolderArchive(DataPath(BaseFolder, "script/sound").c_str());
    } else {
        ScriptArchive = OpenArchive(DataPath(BaseFolder, "script.saf").c_str());
        SoundArchive = OpenArchive(DataPath(BaseFolder, "sound.saf").c_str());
    }
    if (!SystemArchive || !ScriptArchive || !SoundArchive) {
        // Quiet in a box, but a user who started the program without data learns why it ended.
        std::fprintf(stderr, "%s\n", platform::Cp932ToUtf8("データがありません。").c_str());
        RaiseError("main", 461, 1, "データがありません。");
    }
    PreloadSystemSounds();
    AttachRootACT(0, MakeACT(QuitKeyAction, nullptr));
    AttachRootACT(15, MakeACT(FrameCounterAction, nullptr));
    SetRunLoopHook(RunDueFrame);  // a script that runs long without a wait keeps the window alive
    LoadSystemPicture();
    FontNameList = FontNamesThatFit(platform::ListJapaneseFontFamilies());
    SetMasterVolume(VolumeToAttenuation(Settings.MainVolume * 255 / 100));
    // The folder has to exist before it is tidied. mkdir fails when it is already there, which is
    // no error here, so its answer is not looked at.
    mkdir("save", 0777);
    TidySaveFolder();
    ResetSystemData();
    ReadConfigNames();
    // These five are greyed again at the start of each session, while the three below are grey
    // only during the logo.
    SetGreyed({CMD_BACK_TO_TITLE, CMD_SAVE, CMD_LOAD, CMD_SHOW_VARIABLES, CMD_GO_BACK}, true);
    SetGreyed({CMD_SOUND_SETTINGS, CMD_SYSTEM_SETTINGS, CMD_CHANGE_NAME}, true);
    ShowBrandLogo();
    SetGreyed({CMD_SOUND_SETTINGS, CMD_SYSTEM_SETTINGS, CMD_CHANGE_NAME}, false);
    // 0 is the first start, 1 a reset and n + 2 a load of slot n, so slot 3 travels as 5. A
    // session answers with the same numbers for the next one, except that 0 then ends the loop.
    int startMode = 0;
    do {
        ResetScriptThreads();
        SetGreyed({CMD_BACK_TO_TITLE, CMD_SAVE, CMD_LOAD, CMD_SHOW_VARIABLES, CMD_GO_BACK}, true);
        if (startMode == 0)
            DebugPrint("Initial Start\n");
        else if (startMode == 1)
            DebugPrint("Reset Start\n");
        else
            DebugPrint("Load Start (number=%d)\n", startMode - 2);
        startMode = RunGameSession("_start.txt", startMode);
        StopAllChannels();
        CheckLeak(TokenPool, 567);
        CheckLeak(ArgumentPool, 571);
        CheckLeak(GuiNodePool, 576);
    } while (startMode != 0);
}

}  // namespace

void TitleGame::Run() {
    ApplyBgmVolume(Settings.EnableBgm);
    ApplyVoiceVolume(Settings.EnableVoice);
    ApplySeVolume(Settings.EnableSe);
    ExceptionHandle caught;
    bool failed = false;
    try {
        PlayGames();
    } catch (...) {
        // The error is held here and thrown at the end, so that the cleanup below runs on both
        // ways out.
        caught = ErrorRecordOf(std::current_exception());
        failed = true;
    }
    CleanupScriptState();
    StopAllChannels();
    CloseArchive(SystemArchive);
    CloseArchive(ScriptArchive);
    CloseArchive(SoundArchive);
    SystemArchive = ScriptArchive = SoundArchive = nullptr;
    if (failed) throw caught;
}

// True means that the command is known here, even when the user cancelled its dialog; false leaves
// it to the caller.
bool TitleGame::RunCommand(uint32_t command) {
    switch (command) {
        case CMD_SAVE:
            if (ShowSaveLoadDialog(kSaveMode) != -1) ShowNoticeBanner("セーブしました", 2000);
            return true;
        case CMD_LOAD: {
            // A slot that will not resume shows its box, and the game goes on where it was.
            int slot = ShowSaveLoadDialog(kLoadMode);
            // -1 is a dialog left without a choice and must not reach PrepareLoad, which would
            // show the damaged box for it. The request is set last, when the contents are already
            // kept for TakePreparedLoad.
            if (slot != -1 && PrepareLoad(slot)) MenuRequest = 2;
            return true;
        }
        case CMD_GO_BACK:
            // Only a running game can go back; elsewhere the request would have no taker.
            if (!ScriptExceptionIsCaught()) return true;
            if (AskYesNoBox("シナリオを少し戻ります。よろしいですか？", "確認", platform::MessageIcon::None, 0))
                MenuRequest = 3;
            return true;
        case CMD_SHOW_VARIABLES:
            ShowDebugWindow();
            return true;
        case CMD_FLAG_DIALOG:
            ShowFlagDialog();
            return true;
        case CMD_SOUND_SETTINGS:
            RunSoundSettings();
            return true;
        case CMD_SYSTEM_SETTINGS:
            RunSystemSettings();
            return true;
        case CMD_CHANGE_NAME:
            ShowNameDialog();
            return true;
        case CMD_MANUAL:
            ShowPicturePages();
            return true;
        default:
            return false;
    }
}
