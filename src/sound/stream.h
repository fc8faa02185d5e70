#pragma once
#include <cstdint>

#include "base/ref_counted.h"
#include "platform/audio_mixer.h"

class Archive;
class DataReader;
struct SoundChannel;

// A sound streamed into a channel: it fills the channel's buffer before playing and refills one block
// whenever the sound thread reports one played. Every channel operation runs with the sound lock held.
class StreamSound : public RefCounted {
public:
    // Opens the named source and learns its format; 1 or 0.
    virtual int Open(const char* name) = 0;
    // Silences and releases the channel (and the stream with it); 1.
    virtual int Stop(SoundChannel* channel);
    // rate: 4096 plays at the file's own speed; volume an attenuation; 1 or 0.
    virtual int Start(SoundChannel* channel, int32_t rate, int32_t volume, int32_t pan, int loop);
    virtual int IsReady() = 0;
    virtual int Rewind(SoundChannel* channel);
    // Decodes up to n bytes into destination; answers the bytes decoded.
    virtual int Decode(SoundChannel* channel, uint8_t* destination, uint32_t n) = 0;
    const platform::WaveFormat& GetFormat() const { return format_; }
    virtual uint32_t GetLength() = 0;
    DataReader* GetReader() const { return reader_.Get(); }
    virtual int OnNotify(SoundChannel* channel, int event);
    // Block, buffer size, total and remaining of the channel; 0 when they cannot be had.
    virtual int ComputeSizes(SoundChannel* channel) = 0;
    virtual int InitialFill(SoundChannel* channel);

protected:
    // Takes over the reference the reader was made with.
    explicit StreamSound(DataReader* reader);
    ~StreamSound() override;

    platform::WaveFormat format_;
    RefPtr<DataReader> reader_;
};

// Streams a sound from the archive's entry (or, without an archive, from the file) name on the channel
// (-1: the first free one). Answers the channel, or -1 when sound is off, the sound cannot be opened,
// no channel is free or the start fails. Takes the sound lock.
int PlayStreamSound(Archive* archive, const char* name, int channel, int loop, int32_t rate, int32_t volume,
                    int32_t pan);
// The same with the sound lock already held.
int PlayStreamSoundUnlocked(Archive* archive, const char* name, int channel, int loop, int32_t rate, int32_t volume,
                            int32_t pan);

// Installs the stream on the channel (-1: the first free one) and starts it: the channel then holds the
// reference. A busy channel answers -1 and the reference goes when the argument does; a failed start
// releases the channel and the stream with it. Takes the sound lock.
int OpenStreamOnChannel(int channel, RefPtr<StreamSound> stream, int32_t rate, int32_t volume, int32_t pan, int loop);

// The refill callback of a streaming channel: hands the event to its stream.
int StreamChannelCallback(SoundChannel* channel, int event);

// Clears the first four blocks of the channel's buffer and releases the channel.
void SilenceStream(SoundChannel* channel);
