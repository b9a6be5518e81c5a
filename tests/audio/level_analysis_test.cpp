// The companion's levels of a known signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/audio_capture.h"
#include "audio/level_analysis.h"

namespace kestrion::audio {
namespace {

constexpr std::size_t kBlock = LevelAnalyser::kBlockSamples;

// The frequency that falls exactly on level index `index`.
double binFrequency(std::size_t index)
{
    return static_cast<double>(index + 1) * LevelAnalyser::kSampleRate / kBlock;
}

// One block of a stereo tone, each channel playing its share, folded to mono as a capture is.
std::vector<float> stereoToneBlock(double hertz, float amplitude, float left, float right)
{
    GeneratedCapture capture({{hertz, amplitude, kBlock, left, right}}, false);
    std::string error;
    EXPECT_TRUE(capture.open(error));
    std::vector<float> block(kBlock);
    EXPECT_TRUE(capture.read(block, error));
    return block;
}

std::vector<float> toneBlock(double hertz, float amplitude)
{
    return stereoToneBlock(hertz, amplitude, 1.0F, 1.0F);
}

TEST(LevelAnalysis, SilenceGivesNoLevels)
{
    LevelAnalyser analyser;
    const Levels levels = analyser.levels(std::vector<float>(kBlock, 0.0F));
    EXPECT_EQ(*std::max_element(levels.begin(), levels.end()), 0);
    EXPECT_EQ(LevelAnalyser::loudness(std::vector<float>(kBlock, 0.0F)), Loudness{});
}

TEST(LevelAnalysis, ToneOnABinReadsItsAmplitudeThere)
{
    struct Case {
        std::size_t index;
        float amplitude;
    };
    const Case cases[] = {{22, 0.5F}, {0, 1.0F}, {250, 0.25F}, {499, 0.8F}};
    LevelAnalyser analyser;
    for (const Case& c : cases) {
        const Levels levels = analyser.levels(toneBlock(binFrequency(c.index), c.amplitude));
        const auto loudest = std::max_element(levels.begin(), levels.end());
        EXPECT_EQ(static_cast<std::size_t>(loudest - levels.begin()), c.index);
        EXPECT_NEAR(*loudest, c.amplitude * kFullLevel, kFullLevel / 100.0) << "bin " << c.index;
        // The window keeps the tone out of levels a few bins away.
        const std::size_t far = c.index < 250 ? c.index + 5 : c.index - 5;
        EXPECT_LT(levels[far], kFullLevel / 1000) << "bin " << c.index;
    }
}

TEST(LevelAnalysis, LoudnessOfASine)
{
    const Loudness loudness = LevelAnalyser::loudness(toneBlock(binFrequency(22), 0.5F));
    EXPECT_NEAR(loudness.rms, 0.5 / std::sqrt(2.0) * kFullLevel, kFullLevel / 200.0);
    EXPECT_NEAR(loudness.peak, 0.5 * kFullLevel, kFullLevel / 200.0);
}

TEST(LevelAnalysis, StereoFoldsToTheMeanOfItsChannels)
{
    // On the levels' scale a sample of full scale reads kFullLevel: a folded sine of amplitude a
    // reads a × 65535 as its peak and on its level, and a × 65535 / √2 as its RMS.
    struct Case {
        const char* name;
        float amplitude;
        float left;
        float right;
        double folded;  // the folded sine's amplitude
    };
    const Case cases[] = {
        {"centred, full scale", 1.0F, 1.0F, 1.0F, 1.0},
        // A -3 dB sum of the channels would make this a sine of 0.9 × √2: RMS 0.9 × 65535 and a
        // clipped peak.
        {"centred, 0.9", 0.9F, 1.0F, 1.0F, 0.9},
        {"left only", 1.0F, 1.0F, 0.0F, 0.5},
        {"right only", 1.0F, 0.0F, 1.0F, 0.5},
        // Folding by the mean cancels what the channels play in opposite phase; the sound
        // servers' own downmix to one channel does the same.
        {"opposite phase", 1.0F, 1.0F, -1.0F, 0.0},
    };
    constexpr std::size_t kIndex = 22;
    LevelAnalyser analyser;
    for (const Case& c : cases) {
        const std::vector<float> block = stereoToneBlock(binFrequency(kIndex), c.amplitude, c.left, c.right);
        const Loudness loudness = LevelAnalyser::loudness(block);
        EXPECT_NEAR(loudness.peak, c.folded * kFullLevel, kFullLevel * 0.02) << c.name;
        EXPECT_NEAR(loudness.rms, c.folded * kFullLevel / std::sqrt(2.0), kFullLevel * 0.01) << c.name;
        EXPECT_NEAR(analyser.levels(block)[kIndex], c.folded * kFullLevel, kFullLevel * 0.01) << c.name;
    }
}

TEST(LevelAnalysis, FrequenciesFallOnTheirLevelIndex)
{
    EXPECT_EQ(LevelAnalyser::levelIndexOf(binFrequency(22)), 22U);
    EXPECT_EQ(LevelAnalyser::levelIndexOf(1000.0), 22U);
    EXPECT_EQ(LevelAnalyser::levelIndexOf(10.0), 0U);
    EXPECT_EQ(LevelAnalyser::levelIndexOf(40000.0), kLevelCount - 1);
}

}  // namespace
}  // namespace kestrion::audio
