// The sound generator: makes the program's end-of-batch sound, a short two-tone chime, and
// writes it as a RIFF WAVE file (16-bit PCM, mono, 44100 Hz).
//
//   soundgen <wave file>
//
// Two struck notes a major third apart, the higher first (E5, then C5 a quarter second later),
// each a bell-like tone: the note with a softer octave and twelfth above it, a 4 ms rise and an
// exponential fall. The whole sound fades to silence by its end, 0.8 s, and peaks at half of full
// scale. The file is written beside its final name and renamed into place.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kSampleRate = 44100;
constexpr double kSeconds = 0.8;
constexpr double kPeak = 0.5;  // of full scale

struct TNote {
  double Start;      // seconds
  double Frequency;  // Hz
  double Level;
};

// The chime: E5 then C5.
constexpr TNote kNotes[] = {{0.0, 659.25, 1.0}, {0.25, 523.25, 0.9}};

// One struck note at time T seconds after its start.
double NoteAt(const TNote& Note, double T) {
  if (T < 0) return 0;
  constexpr double rise = 0.004, fall = 5.0;  // seconds; per second
  const double envelope = std::min(1.0, T / rise) * std::exp(-fall * T);
  const double w = 2 * std::numbers::pi * Note.Frequency * T;
  return Note.Level * envelope * (std::sin(w) + 0.35 * std::sin(2 * w) * std::exp(-4 * T) + 0.12 * std::sin(3 * w) * std::exp(-8 * T));
}

std::vector<std::int16_t> Chime() {
  const int frames = static_cast<int>(kSeconds * kSampleRate);
  std::vector<double> mixed(static_cast<std::size_t>(frames));
  double loudest = 0;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    double v = 0;
    for (const TNote& note : kNotes) v += NoteAt(note, t - note.Start);
    // The last 60 ms fade to nothing, so the sound ends without a click.
    const double tail = (kSeconds - t) / 0.06;
    if (tail < 1) v *= std::max(0.0, tail);
    mixed[static_cast<std::size_t>(i)] = v;
    loudest = std::max(loudest, std::abs(v));
  }
  std::vector<std::int16_t> samples;
  samples.reserve(mixed.size());
  for (double v : mixed) samples.push_back(static_cast<std::int16_t>(std::lround(v / loudest * kPeak * 32767)));
  return samples;
}

void PutLE(std::string& Out, std::uint32_t Value, int Bytes) {
  for (int i = 0; i < Bytes; ++i) Out += static_cast<char>((Value >> (8 * i)) & 0xFF);
}

std::string WaveFile(const std::vector<std::int16_t>& Samples) {
  const std::uint32_t data = static_cast<std::uint32_t>(Samples.size() * 2);
  std::string out = "RIFF";
  PutLE(out, 36 + data, 4);
  out += "WAVEfmt ";
  PutLE(out, 16, 4);
  PutLE(out, 1, 2);  // PCM
  PutLE(out, 1, 2);  // mono
  PutLE(out, kSampleRate, 4);
  PutLE(out, kSampleRate * 2, 4);  // bytes per second
  PutLE(out, 2, 2);                // bytes per frame
  PutLE(out, 16, 2);               // bits per sample
  out += "data";
  PutLE(out, data, 4);
  for (std::int16_t s : Samples) PutLE(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: soundgen <wave file>\n";
    return 2;
  }
  const std::filesystem::path target = argv[1];
  const std::filesystem::path temporary = target.string() + ".new";
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    const std::string bytes = WaveFile(Chime());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::cerr << "soundgen: cannot write " << temporary << "\n";
      return 1;
    }
  }
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::cerr << "soundgen: cannot put " << target << " in place: " << error.message() << "\n";
    return 1;
  }
  return 0;
}
