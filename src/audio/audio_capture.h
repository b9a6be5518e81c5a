#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kestrion::audio {

// The captures read stereo frames, left and right interleaved.
inline constexpr std::size_t kCaptureChannels = 2;

// Folds interleaved stereo frames to mono, each sample the mean of its frame's left and right:
// a full-scale sound on both channels stays full scale, one on a single channel reads half, and
// opposite-phase channels cancel (as in the sound servers' own downmix). The servers' downmix to
// one channel is not the same everywhere (a mean, or a -3 dB sum that overshoots full scale), so
// the companion folds itself. Fills min(mono.size(), frames.size() / 2) samples.
void foldStereo(std::span<const float> frames, std::span<float> mono);

// Where the companion's sound comes from: mono float samples at 44.1 kHz, one block per read,
// folded from stereo by foldStereo. The companion opens it on start and closes it on stop, from
// its capture thread only.
class AudioCapture {
public:
    virtual ~AudioCapture() = default;
    // False with a reason when the sound cannot be captured.
    virtual bool open(std::string& error) = 0;
    // Fills the block; blocks for as long as the sound takes to arrive. False with a reason when
    // the stream broke (it is then closed).
    virtual bool read(std::span<float> block, std::string& error) = 0;
    virtual void close() = 0;
};

// The monitor of the default sound output in stereo, through the sound server's simple capture
// API (PulseAudio, or PipeWire's PulseAudio service).
std::unique_ptr<AudioCapture> makeOutputMonitorCapture();

// A generated stereo sound: a list of tones played in turn and then again from the start, folded
// to mono as a captured one is. Paced, a read returns when the block would have been heard;
// unpaced, at once.
class GeneratedCapture : public AudioCapture {
public:
    struct Tone {
        double hertz = 0.0;      // 0: silence
        float amplitude = 0.0F;  // 0 to 1
        std::size_t samples = 0;
        // Each channel's share of the tone: 1 plays it, 0 leaves the channel silent, -1 plays it
        // inverted.
        float left = 1.0F;
        float right = 1.0F;
    };

    GeneratedCapture(std::vector<Tone> tones, bool paced);

    // Silence, a burst of the tone at half scale, silence: four blocks each.
    static std::vector<Tone> sineBurst(double hertz, std::size_t blockSamples);
    // A beat of low and high notes with pauses, for trying the light without a sound server.
    static std::vector<Tone> music(std::size_t blockSamples);

    bool open(std::string& error) override;
    bool read(std::span<float> block, std::string& error) override;
    void close() override;

private:
    void nextFrame(float& left, float& right);

    std::vector<Tone> m_tones;
    std::vector<float> m_frames;  // one block of stereo frames, reused by every read
    bool m_paced;
    std::size_t m_tone = 0;
    std::size_t m_sampleInTone = 0;
    double m_phase = 0.0;
    std::chrono::steady_clock::time_point m_due;
};

}  // namespace kestrion::audio
