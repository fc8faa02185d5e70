#pragma once
#include <cstdint>
#include <memory>

#include "sound/stream.h"

struct OggDecoderState;

// A stream of Ogg Vorbis decoded to 16-bit PCM through vorbisfile, which reads through the data reader.
class OggStreamSound : public StreamSound {
public:
    explicit OggStreamSound(DataReader* reader);
    ~OggStreamSound() override;

    // Fails for a source that is not Ogg Vorbis, whose length cannot be known or held in 32-bit byte
    // counts, or whose decoder cannot be set up.
    int Open(const char* name) override;
    int IsReady() override { return 1; }
    int Rewind(SoundChannel* channel) override;
    int Decode(SoundChannel* channel, uint8_t* destination, uint32_t n) override;
    uint32_t GetLength() override { return total_; }
    int ComputeSizes(SoundChannel* channel) override;
    virtual int Close();

private:
    // Reports why the named stream is refused, closes it and answers 0.
    int Refuse(const char* name, const char* why);
    bool DecoderStarts();
    // Up to n bytes of PCM; fewer only when the stream ends or keeps failing.
    uint32_t DecodePcm(uint8_t* destination, uint32_t n);

    uint32_t total_ = 0;
    std::unique_ptr<OggDecoderState> decoder_;
    bool open_ = false;
};

// A new stream over the reader (taking over its reference) with one reference of its own; null without a reader.
OggStreamSound* CreateOggStreamSound(DataReader* reader);
