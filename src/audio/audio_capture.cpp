#include "audio/audio_capture.h"

#include <pulse/channelmap.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

#include "audio/level_analysis.h"

namespace kestrion::audio {
namespace {

constexpr const char* kClientName = "kestrion-audio";
constexpr const char* kStreamName = "music light";
// The sound server's name for the monitor of whatever output is the default one.
constexpr const char* kDefaultMonitor = "@DEFAULT_MONITOR@";
constexpr std::size_t kBlockFloats = LevelAnalyser::kBlockSamples * kCaptureChannels;

// The first `monoSamples` frames of the buffer; it grows only for a block longer than any before.
std::span<float> stereoFrames(std::vector<float>& buffer, std::size_t monoSamples)
{
    const std::size_t floats = monoSamples * kCaptureChannels;
    if (buffer.size() < floats)
        buffer.resize(floats);
    return std::span(buffer).first(floats);
}

class OutputMonitorCapture : public AudioCapture {
public:
    ~OutputMonitorCapture() override { close(); }

    bool open(std::string& error) override
    {
        close();
        pa_sample_spec format{};
        format.format = PA_SAMPLE_FLOAT32NE;
        format.rate = LevelAnalyser::kSampleRate;
        format.channels = kCaptureChannels;
        // Left and right as they are: the server maps a mono or surround output onto them, and
        // foldStereo makes them one.
        pa_channel_map channels{};
        pa_channel_map_init_stereo(&channels);
        // Small fragments: the light follows the sound within one block.
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        attributes.fragsize = static_cast<std::uint32_t>(kBlockFloats * sizeof(float));
        int code = 0;
        m_stream = pa_simple_new(nullptr, kClientName, PA_STREAM_RECORD, kDefaultMonitor, kStreamName, &format,
                                 &channels, &attributes, &code);
        if (!m_stream)
            error = pa_strerror(code);
        return m_stream != nullptr;
    }

    bool read(std::span<float> block, std::string& error) override
    {
        int code = 0;
        const std::span<float> frames = stereoFrames(m_frames, block.size());
        if (m_stream && pa_simple_read(m_stream, frames.data(), frames.size_bytes(), &code) == 0) {
            foldStereo(frames, block);
            return true;
        }
        error = m_stream ? pa_strerror(code) : "not open";
        close();
        return false;
    }

    void close() override
    {
        if (m_stream)
            pa_simple_free(m_stream);
        m_stream = nullptr;
    }

private:
    pa_simple* m_stream = nullptr;
    std::vector<float> m_frames = std::vector<float>(kBlockFloats);
};

}  // namespace

void foldStereo(std::span<const float> frames, std::span<float> mono)
{
    const std::size_t count = std::min(mono.size(), frames.size() / kCaptureChannels);
    for (std::size_t i = 0; i < count; ++i)
        mono[i] = (frames[kCaptureChannels * i] + frames[kCaptureChannels * i + 1]) * 0.5F;
}

std::unique_ptr<AudioCapture> makeOutputMonitorCapture()
{
    return std::make_unique<OutputMonitorCapture>();
}

GeneratedCapture::GeneratedCapture(std::vector<Tone> tones, bool paced)
    : m_tones(std::move(tones)), m_frames(kBlockFloats), m_paced(paced)
{
}

std::vector<GeneratedCapture::Tone> GeneratedCapture::sineBurst(double hertz, std::size_t blockSamples)
{
    return {{0.0, 0.0F, 4 * blockSamples}, {hertz, 0.5F, 4 * blockSamples}, {0.0, 0.0F, 4 * blockSamples}};
}

std::vector<GeneratedCapture::Tone> GeneratedCapture::music(std::size_t blockSamples)
{
    return {{110.0, 0.8F, 6 * blockSamples},  {0.0, 0.0F, 4 * blockSamples}, {880.0, 0.4F, 3 * blockSamples},
            {0.0, 0.0F, 3 * blockSamples},    {220.0, 0.7F, 6 * blockSamples}, {0.0, 0.0F, 4 * blockSamples},
            {3520.0, 0.3F, 2 * blockSamples}, {0.0, 0.0F, 4 * blockSamples}};
}

bool GeneratedCapture::open(std::string& error)
{
    if (m_tones.empty()) {
        error = "no tones to play";
        return false;
    }
    m_tone = 0;
    m_sampleInTone = 0;
    m_phase = 0.0;
    m_due = std::chrono::steady_clock::now();
    return true;
}

bool GeneratedCapture::read(std::span<float> block, std::string&)
{
    const std::span<float> frames = stereoFrames(m_frames, block.size());
    for (std::size_t i = 0; i < block.size(); ++i)
        nextFrame(frames[kCaptureChannels * i], frames[kCaptureChannels * i + 1]);
    foldStereo(frames, block);
    if (m_paced) {
        m_due += std::chrono::microseconds(block.size() * 1000000 / LevelAnalyser::kSampleRate);
        std::this_thread::sleep_until(m_due);
    }
    return true;
}

void GeneratedCapture::close()
{
}

void GeneratedCapture::nextFrame(float& left, float& right)
{
    const Tone& tone = m_tones[m_tone];
    const float wave = tone.amplitude * static_cast<float>(std::sin(m_phase));
    left = wave * tone.left;
    right = wave * tone.right;
    m_phase += 2.0 * std::numbers::pi * tone.hertz / LevelAnalyser::kSampleRate;
    if (++m_sampleInTone >= tone.samples) {
        m_sampleInTone = 0;
        m_tone = (m_tone + 1) % m_tones.size();
    }
}

}  // namespace kestrion::audio
