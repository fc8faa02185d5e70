// Starting a stream by name: the Ogg Vorbis stream is the one kind of streamed sound.
#include <utility>

#include "sound/data_reader.h"
#include "sound/ogg_stream.h"
#include "sound/sound.h"
#include "sound/stream.h"

// Holding the lock across the whole call keeps the channel search and the start in one step; the
// lock is re-entrant, so OpenStreamOnChannel can take it again.
int PlayStreamSound(Archive* archive, const char* name, int channel, int loop, int32_t rate, int32_t volume,
                    int32_t pan) {
    SoundLockGuard lock;
    return PlayStreamSoundUnlocked(archive, name, channel, loop, rate, volume, pan);
}

int PlayStreamSoundUnlocked(Archive* archive, const char* name, int channel, int loop, int32_t rate, int32_t volume,
                            int32_t pan) {
    if (!IsSoundEnabled() || !name) return -1;
    DataReader* reader = archive ? static_cast<DataReader*>(CreateArchiveEntryReader(archive)) : CreateFileReader();
    if (!reader) return -1;
    // The stream takes over the reader's reference and Adopt takes over the stream's, so an early
    // return after a failed Open releases both.
    RefPtr<StreamSound> stream = RefPtr<StreamSound>::Adopt(CreateOggStreamSound(reader));
    if (!stream || !stream->Open(name)) return -1;
    return OpenStreamOnChannel(channel, std::move(stream), rate, volume, pan, loop);
}
