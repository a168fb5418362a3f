// Encoder presets: the built-in table, preset files, and the translation of option keys of older
// encoder presets into the options of the installed libraries.

#include <algorithm>

#include "Src/AVUtilStubs.h"
#include "Src/FFmpeg.h"
#include "Src/FFmpegLogger.h"
#include "platform/core/SysUtils.h"
#include "platform/core/StringCopyWarnings.h"

namespace {

// The "+name-name…" switches of a flags value, in order, with their sign.
std::vector<std::pair<bool, std::string>> FlagTokens(const std::string& AValue) {
  // Each pair is (sign, name). A name with no sign before it counts as on, so "loop" gives (true,
  // loop), and "+a-b" gives (true, a) then (false, b).
  std::vector<std::pair<bool, std::string>> tokens;
  // The sign in force for the name being gathered. It is set by the last '+' or '-' seen and
  // starts as on for an unsigned first name.
  bool on = true;
  std::string name;
  // Emits the gathered name with its current sign and starts a new one. Empty names produced by
  // repeated signs are dropped, so "+-a" yields only (false, a).
  auto flush = [&] {
    if (!name.empty()) tokens.emplace_back(on, name);
    name.clear();
  };
  for (char c : AValue) {
    if (c == '+' || c == '-') {
      // A sign first closes the previous name, so that name keeps its own sign and not the new
      // one.
      flush();
      on = c == '+';
    } else {
      // Every other character, spaces included, becomes part of the name unchanged.
      name += c;
    }
  }
  // The last name has no following sign to close it, so it is flushed here.
  flush();
  return tokens;
}

// Switches of the old "flags2" that became private options of the H.264 encoder: the option and
// its values for on and off.
struct TFlagSuccessor {
  // Switch name as written inside an old flags2 value, without its sign.
  const char* Flag;
  // Name of the encoder's private option that replaces the switch.
  const char* Option;
  // Value given to Option when the switch carries '+' or no sign.
  const char* On;
  // Value given to Option when the switch carries '-'.
  const char* Off;
};
// Searched linearly by Flag. A switch found here becomes its own private option instead of staying
// inside flags2.
constexpr TFlagSuccessor Flags2Successors[] = {
    {"bpyramid", "b-pyramid", "normal", "none"}, {"mixed_refs", "mixed-refs", "1", "0"},
    {"wpred", "weightb", "1", "0"},              {"dct8x8", "8x8dct", "1", "0"},
    {"fastpskip", "fast-pskip", "1", "0"},       {"mbtree", "mbtree", "1", "0"},
    {"aud", "aud", "1", "0"},                    {"psy", "psy", "1", "0"},
    {"ssim", "ssim", "1", "0"},                  {"intra_refresh", "intra-refresh", "1", "0"},
};
// Switches of "flags2" the current generic option still has.
constexpr const char* CurrentFlags2[] = {"fast", "noout", "ignorecrop", "local_header", "chunks",
                                         "showall", "export_mvs", "skip_manual", "ass_ro_flush_noop"};
// Old partition switches and the names of the "partitions" list today.
constexpr std::pair<const char*, const char*> PartitionNames[] = {
    {"parti4x4", "i4x4"}, {"parti8x8", "i8x8"}, {"partp4x4", "p4x4"}, {"partp8x8", "p8x8"}, {"partb8x8", "b8x8"}};
// Keys that are private options of the encoder under the same or a new name.
constexpr std::pair<const char*, const char*> RenamedKeys[] = {
    {"coder", "coder"},       {"me_method", "me_method"}, {"b_strategy", "b_strategy"},
    {"sc_threshold", "sc_threshold"}, {"wpredp", "wpredp"}, {"directpred", "direct-pred"},
    {"cqp", "qp"}};

}  // namespace

// Function-local static, so it is built once on the first call and then shared by every caller.
// Each Value holds newline-separated key=value lines in the format ApplyPresetText reads. Keys
// such as flags2, partitions, coder and cqp are among those TranslateLegacyPresetOption rewrites.
const std::vector<TOptionsPreset>& BuiltinPresets() {
  static const std::vector<TOptionsPreset> presets = {
    {"libx264-baseline",
     "coder=0\nbf=0\nflags2=-wpred-dct8x8\nwpredp=0\n"},
    {"libx264-default",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method=hex\nsubq=7\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=3\ndirectpred=1\ntrellis=1\nflags2=+mixed_refs+wpred+dct8x8+fastpskip\nwpredp=2\n"},
    {"libx264-fast",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method=hex\nsubq=6\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=2\ndirectpred=1\ntrellis=1\nflags2=+bpyramid+mixed_refs+wpred+dct8x8+fastpskip\nwpredp=2\n"},
    {"libx264-fast_firstpass",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partb8x8\nme_method=dia\nsubq=2\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirectpred=1\ntrellis=0\nflags2=+bpyramid-mixed_refs+wpred-dct8x8+fastpskip\nwpredp=2\n"},
    {"libx264-faster",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method=hex\nsubq=4\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=2\ndirectpred=1\ntrellis=1\nflags2=+bpyramid-mixed_refs+wpred+dct8x8+fastpskip\nwpredp=1\n"},
    {"libx264-faster_firstpass",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partb8x8\nme_method=dia\nsubq=2\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirectpred=1\ntrellis=0\nflags2=+bpyramid-mixed_refs+wpred-dct8x8+fastpskip\nwpredp=1\n"},
    {"libx264-fastfirstpass",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partp4x4-partb8x8\nme_method=dia\nsubq=2\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirectpred=3\ntrellis=0\nflags2=-bpyramid-wpred-mixed_refs-dct8x8+fastpskip\nwpredp=2\n"},
    {"libx264-hq",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method=umh\nsubq=8\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=4\ndirectpred=3\ntrellis=1\nflags2=+wpred+mixed_refs+dct8x8+fastpskip\nwpredp=2\n"},
    {"libx264-ipod320",
     "coder=0\nbf=0\nflags2=-wpred-dct8x8\nlevel=13\nmaxrate=768000\nbufsize=3000000\nwpredp=0\n"},
    {"libx264-ipod640",
     "coder=0\nbf=0\nrefs=1\nflags2=-wpred-dct8x8\nlevel=30\nmaxrate=10000000\nbufsize=10000000\nwpredp=0\n"},
    {"libx264-lossless_fast",
     "coder=0\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8+parti4x4+partp8x8-partp4x4-partb8x8\nme_method=hex\nsubq=3\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\ndirectpred=1\nflags2=+fastpskip\ncqp=0\nwpredp=0\n"},
    {"libx264-lossless_max",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\nme_method=esa\nsubq=8\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nrefs=16\ndirectpred=1\nflags2=+mixed_refs+dct8x8+fastpskip\ncqp=0\nwpredp=2\n"},
    {"libx264-lossless_medium",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\nme_method=hex\nsubq=5\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\ndirectpred=1\nflags2=+fastpskip\ncqp=0\nwpredp=2\n"},
    {"libx264-lossless_slow",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\nme_method=umh\nsubq=6\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nrefs=2\ndirectpred=1\nflags2=+dct8x8+fastpskip\ncqp=0\nwpredp=2\n"},
    {"libx264-lossless_slower",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\nme_method=umh\nsubq=8\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nrefs=4\ndirectpred=1\nflags2=+mixed_refs+dct8x8+fastpskip\ncqp=0\nwpredp=2\n"},
    {"libx264-lossless_ultrafast",
     "coder=0\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partp4x4-partb8x8\nme_method=dia\nsubq=0\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\ndirectpred=1\nflags2=+fastpskip\ncqp=0\n"},
    {"libx264-main",
     "flags2=-dct8x8\n"},
    {"libx264-max",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8\nme_method=tesa\nsubq=10\nme_range=24\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=16\ndirectpred=3\ntrellis=2\nflags2=+wpred+mixed_refs+dct8x8-fastpskip\nwpredp=2\n"},
    {"libx264-medium",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method=hex\nsubq=7\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=3\ndirectpred=1\ntrellis=1\nflags2=+bpyramid+mixed_refs+wpred+dct8x8+fastpskip\nwpredp=2\n"},
    {"libx264-medium_firstpass",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partb8x8\nme_method=dia\nsubq=2\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirectpred=1\ntrellis=0\nflags2=+bpyramid-mixed_refs+wpred-dct8x8+fastpskip\nwpredp=2\n"},
    {"libx264-normal",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method=hex\nsubq=6\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=2\ndirectpred=3\ntrellis=0\nflags2=+wpred+dct8x8+fastpskip\nwpredp=2\n"},
    {"libx264-placebo",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8\nme_method=tesa\nsubq=10\nme_range=24\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=16\nrefs=16\ndirectpred=3\ntrellis=2\nflags2=+bpyramid+mixed_refs+wpred+dct8x8-fastpskip\nwpredp=2\n"},
    {"libx264-placebo_firstpass",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8\nme_method=tesa\nsubq=10\nme_range=24\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=16\nrefs=16\ndirectpred=3\ntrellis=2\nflags2=+bpyramid+mixed_refs+wpred+dct8x8-fastpskip\nwpredp=2\n"},
    {"libx264-slow",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method=umh\nsubq=8\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=5\ndirectpred=3\ntrellis=1\nflags2=+bpyramid+mixed_refs+wpred+dct8x8+fastpskip\nwpredp=2\n"},
    {"libx264-slow_firstpass",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partb8x8\nme_method=dia\nsubq=2\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirectpred=3\ntrellis=0\nflags2=+bpyramid-mixed_refs+wpred-dct8x8+fastpskip\nwpredp=2\n"},
    {"libx264-slower",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8\nme_method=umh\nsubq=9\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=8\ndirectpred=3\ntrellis=2\nflags2=+bpyramid+mixed_refs+wpred+dct8x8+fastpskip\nwpredp=2\n"},
    {"libx264-slower_firstpass",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partb8x8\nme_method=dia\nsubq=2\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirectpred=3\ntrellis=0\nflags2=+bpyramid-mixed_refs+wpred-dct8x8+fastpskip\nwpredp=2\n"},
    {"libx264-slowfirstpass",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method=hex\nsubq=6\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirectpred=3\ntrellis=0\nflags2=+wpred+dct8x8+fastpskip\nwpredp=2\n"},
    {"libx264-superfast",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4-partp8x8-partb8x8\nme_method=dia\nsubq=1\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirectpred=1\ntrellis=0\nflags2=+bpyramid-mixed_refs+wpred+dct8x8+fastpskip-mbtree\nwpredp=0\n"},
    {"libx264-superfast_firstpass",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partb8x8\nme_method=dia\nsubq=1\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirectpred=1\ntrellis=0\nflags2=+bpyramid-mixed_refs+wpred-dct8x8+fastpskip-mbtree\nwpredp=0\n"},
    {"libx264-ultrafast",
     "coder=0\nflags=-loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partb8x8\nme_method=dia\nsubq=0\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=0\ni_qfactor=0.71\nb_strategy=0\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=0\nrefs=1\ndirectpred=1\ntrellis=0\nflags2=-bpyramid-mixed_refs-wpred-dct8x8+fastpskip-mbtree\nwpredp=0\n"},
    {"libx264-ultrafast_firstpass",
     "coder=0\nflags=-loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partb8x8\nme_method=dia\nsubq=0\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=0\ni_qfactor=0.71\nb_strategy=0\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=0\nrefs=1\ndirectpred=1\ntrellis=0\nflags2=-bpyramid-mixed_refs-wpred-dct8x8+fastpskip-mbtree\nwpredp=0\n"},
    {"libx264-veryfast",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\nme_method=hex\nsubq=2\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirectpred=1\ntrellis=0\nflags2=+bpyramid-mixed_refs+wpred+dct8x8+fastpskip-mbtree\nwpredp=0\n"},
    {"libx264-veryfast_firstpass",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partb8x8\nme_method=dia\nsubq=2\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=1\ndirectpred=1\ntrellis=0\nflags2=+bpyramid-mixed_refs+wpred-dct8x8+fastpskip-mbtree\nwpredp=0\n"},
    {"libx264-veryslow",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8\nme_method=umh\nsubq=10\nme_range=24\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=8\nrefs=16\ndirectpred=3\ntrellis=2\nflags2=+bpyramid+mixed_refs+wpred+dct8x8+fastpskip\nwpredp=2\n"},
    {"libx264-veryslow_firstpass",
     "coder=1\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partb8x8\nme_method=dia\nsubq=2\nme_range=24\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=8\nrefs=1\ndirectpred=3\ntrellis=0\nflags2=+bpyramid-mixed_refs+wpred-dct8x8+fastpskip\nwpredp=2\n"},
  };
  return presets;
}

// Linear, case-insensitive search by name; the first match wins. An empty result means no built-in
// preset has that name, and OptPreset relies on this to try a codec-prefixed name and then a file.
std::string FindBuiltinPreset(const std::string& AName) {
  for (const TOptionsPreset& preset : BuiltinPresets())
    if (SameText(preset.Name, AName)) return preset.Value;
  return std::string();
}

// Returns false when the key is not one it rewrites, or when a partitions or flags2 value already
// uses only current names; the caller then passes the pair on unchanged. On true, the options to
// apply are appended to AResult and the names with no successor to ASkipped. Neither vector is
// cleared first.
bool TranslateLegacyPresetOption(const std::string& AKey, const std::string& AValue,
                                 std::vector<TTranslatedOption>& AResult, std::vector<std::string>& ASkipped) {
  using TTarget = TTranslatedOption::TTarget;
  // Keys are compared exactly, so matching is case-sensitive here, unlike the codec keys in
  // ApplyPresetText. For example, cqp=0 becomes the private option qp=0.
  for (const auto& [old, current] : RenamedKeys)
    if (AKey == old) {
      AResult.push_back({TTarget::Private, current, AValue});
      return true;
    }
  if (AKey == "partitions") {
    const auto tokens = FlagTokens(AValue);
    // The value counts as old style only if some token starts with "part". A value written in
    // today's list form has no such token and is returned untouched.
    const bool legacy = std::any_of(tokens.begin(), tokens.end(),
                                    [](const auto& t) { return t.second.rfind("part", 0) == 0; });
    if (!legacy) return false;
    // Collects the new names of the switched-on partitions, comma-separated. Switches that are off
    // are simply left out of the list.
    std::string list;
    for (const auto& [on, name] : tokens) {
      const auto* found = std::find_if(std::begin(PartitionNames), std::end(PartitionNames),
                                       [&](const auto& p) { return name == p.first; });
      // Any token not in PartitionNames is recorded as skipped, including a non-"part" token mixed
      // into an old-style value.
      if (found == std::end(PartitionNames)) {
        ASkipped.push_back("partitions " + name);
        continue;
      }
      GCC12_STRING_COPY_WARNINGS_OFF
      if (on) list += (list.empty() ? "" : ",") + std::string(found->second);
      GCC12_STRING_COPY_WARNINGS_ON
    }
    // Exactly one partitions option is always produced. When every switch is off, as in
    // "-parti8x8-parti4x4-partp8x8-partb8x8", the value is "none".
    AResult.push_back({TTarget::Private, "partitions", list.empty() ? "none" : list});
    return true;
  }
  if (AKey == "flags2") {
    const auto tokens = FlagTokens(AValue);
    // The value is old style if any token is missing from CurrentFlags2. "+fast" alone is
    // therefore returned as not handled, and an empty value gives no tokens and so also returns
    // false.
    const bool legacy = std::any_of(tokens.begin(), tokens.end(), [](const auto& t) {
      return std::none_of(std::begin(CurrentFlags2), std::end(CurrentFlags2),
                          [&](const char* f) { return t.second == f; });
    });
    if (!legacy) return false;
    std::string generic;
    for (const auto& [on, name] : tokens) {
      const auto* successor = std::find_if(std::begin(Flags2Successors), std::end(Flags2Successors),
                                           [&](const TFlagSuccessor& s) { return name == s.Flag; });
      if (successor != std::end(Flags2Successors)) {
        // Worked case: "+bpyramid-mixed_refs+fastpskip" gives b-pyramid=normal, mixed-refs=0 and
        // fast-pskip=1 as private options.
        AResult.push_back({TTarget::Private, successor->Option, on ? successor->On : successor->Off});
      } else if (std::any_of(std::begin(CurrentFlags2), std::end(CurrentFlags2),
                             [&](const char* f) { return name == f; })) {
        // Switches the generic option still knows are rebuilt with their signs and in their
        // original order, e.g. "+fast-showall".
        generic += (on ? "+" : "-") + name;
      } else {
        ASkipped.push_back("flags2 " + name);
      }
    }
    // A generic flags2 is emitted only when some current switch remained. True is returned even
    // when every switch was skipped, in which case nothing is applied for the line.
    if (!generic.empty()) AResult.push_back({TTarget::Generic, "flags2", generic});
    return true;
  }
  return false;
}

namespace {

// AText with every line break (CR LF, CR, LF) made a line feed.
std::string WithLineFeeds(const std::string& AText) {
  // Worked case: "a\r\nb\rc\n" becomes "a\nb\nc\n".
  std::string text;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] == '\r') {
      text += '\n';
      // A CR followed by LF counts as one break, so no empty line is inserted between them.
      if (i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
    } else {
      text += AText[i];
    }
  }
  return text;
}

// Applies the lines of a preset text: AOptName is the preset option ("vpre", "apre", "spre",
// "fpre"), ALookedUp the name the text was found by (for the messages). Codec lines and generic
// options go to AEngine, private encoder options of the preset's kind to APrivate. Raises
// FFmpegException naming the line that cannot be used.
void ApplyPresetText(TCustomFFmpeg& AEngine, TPrivateOptions& APrivate, const std::string& AOptName,
                     const std::string& ALookedUp, const std::string& AText) {
  const std::string text = WithLineFeeds(AText);
  // Chosen from the first letter of the option name: 'a' means audio, 's' means subtitle, and
  // anything else, including "vpre" and "fpre", means video. AOptName must not be empty; OptPreset
  // checks this.
  const AVMediaType kind = AOptName[0] == 'a'   ? AVMEDIA_TYPE_AUDIO
                           : AOptName[0] == 's' ? AVMEDIA_TYPE_SUBTITLE
                                                : AVMEDIA_TYPE_VIDEO;
  size_t start = 0;
  // The loop uses <= so the text after the last line feed is still handled. After the final
  // segment, start moves past size and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Only the whole line is trimmed; spaces next to '=' stay inside the key and the value. Blank
    // lines are skipped, so a trailing line feed is harmless.
    const std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    // The split is at the first '=', so a value may itself contain '=' characters.
    const size_t equal = line.find('=');
    const std::string key = equal == std::string::npos ? std::string() : line.substr(0, equal);
    const std::string value = equal == std::string::npos ? std::string() : line.substr(equal + 1);
    // A line with no '=', an empty key or an empty value aborts the whole preset. Lines applied
    // before it stay applied.
    if (key.empty() || value.empty())
      throw FFmpegException(Printf("%s: Invalid syntax: \"%s\"", ALookedUp.c_str(), line.c_str()));
    // The codec keys are matched case-insensitively, applied directly and never go through
    // translation.
    if (SameText(key, "acodec")) {
      AEngine.OptAudioCodec(value);
      continue;
    }
    if (SameText(key, "vcodec")) {
      AEngine.OptVideoCodec(value);
      continue;
    }
    if (SameText(key, "scodec")) {
      AEngine.OptSubtitleCodec(value);
      continue;
    }
    // Builds the same error for either way an option can be rejected: passed through untranslated,
    // or generic after translation.
    auto invalid = [&] {
      return FFmpegException(Printf("%s: Invalid option or argument: \"%s\", parsed as \"%s\" = \"%s\"",
                                    ALookedUp.c_str(), line.c_str(), key.c_str(), value.c_str()));
    };
    std::vector<TTranslatedOption> translated;
    std::vector<std::string> skipped;
    // Keys that are not translated go to the engine's generic options as written. OptDefault
    // returning false means the key or value was refused.
    if (!TranslateLegacyPresetOption(key, value, translated, skipped)) {
      if (!AEngine.OptDefault(key, value)) throw invalid();
      continue;
    }
    // Switches with no successor only produce an info message, so an old preset still loads.
    for (const std::string& name : skipped)
      GetLogger()->Log(&AEngine, TLogLevel::llInfo,
                       Printf("%s: option %s has no successor in the installed libraries, skipped",
                              ALookedUp.c_str(), name.c_str()));
    // Translated options are applied in the order produced. A generic one the engine refuses
    // throws and stops the rest.
    for (const TTranslatedOption& option : translated) {
      if (option.Target == TTranslatedOption::TTarget::Generic) {
        if (!AEngine.OptDefault(option.Name, option.Value)) throw invalid();
      } else {
        // Private options are not applied here; they are kept by media kind for the encoder of the
        // preset's kind.
        APrivate.KeepForEncoder(kind, option.Name, option.Value);
      }
    }
  }
}

}  // namespace

// Resolves a preset name to text and applies it. Names starting with 'f' are read from a file;
// others try the built-in table, then the table with the selected codec's name prefixed, then a
// file.
void TCustomFFmpeg::OptPreset(const std::string& AOptName, const std::string& AValue) {
  // An empty option name or value does nothing, which also keeps AOptName[0] below in range.
  if (AOptName.empty() || AValue.empty()) return;
  std::string lookedUp = AValue;
  std::string text;
  // For "fpre" the value is always a file path, so the built-in table is never consulted.
  if (AOptName[0] != 'f') {
    text = FindBuiltinPreset(lookedUp);
    if (text.empty()) {
      // Worked case: with video codec "libx264", "-vpre slow" misses the table as "slow" and then
      // finds "libx264-slow". The prefixed name is also the label used in messages.
      if (AOptName[0] == 'v' && !FJobOptions.Fvideo_codec_name.empty())
        lookedUp = FJobOptions.Fvideo_codec_name + "-" + AValue;
      else if (AOptName[0] == 'a' && !FJobOptions.Faudio_codec_name.empty())
        lookedUp = FJobOptions.Faudio_codec_name + "-" + AValue;
      else if (!FJobOptions.Fsubtitle_codec_name.empty())
        lookedUp = FJobOptions.Fsubtitle_codec_name + "-" + AValue;
      text = FindBuiltinPreset(lookedUp);
    }
  }
  // The file path is AValue as given, never the codec-prefixed name. Missing files and unreadable
  // files raise different exception types.
  if (text.empty()) {
    if (!FileExists(AValue)) throw FFmpegException(Printf("Preset \"%s\" not found", AValue.c_str()));
    if (ReadWholeFile(AValue, text) != 0) throw EFOpenError("Cannot read preset file " + AValue);
  }
  // Applied straight away. Codec lines take effect on the engine now, and private options go into
  // FPrivateOptions by kind.
  ApplyPresetText(*this, FPrivateOptions, AOptName, lookedUp, text);
}
