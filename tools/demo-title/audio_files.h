#pragma once
// Sound files: 16-bit PCM wave files and Ogg Vorbis through libvorbisenc, both deterministic.
#include <string>
#include <vector>

namespace demo {

// Channels of float samples in -1..1, all of one length.
struct Audio {
    int rate = 44100;
    std::vector<std::vector<float>> channels;
    size_t Frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

void WriteWave(const std::string& path, const Audio& a);
void WriteOggVorbis(const std::string& path, const Audio& a, float quality);
// A RIFF/WAVE image of 16-bit PCM (as espeak-ng writes it) into mono samples; the sizes in its
// header may be placeholders, so the data runs to the end.
Audio ParseWaveImage(const std::vector<unsigned char>& bytes);

}  // namespace demo
