/*
 * Loads fonts through fontconfig and FreeType and caches one FontInstance per distinct LOGFONT key
 * for the rest of the run. FontInstance::Get maps the face name to a fontconfig family, matches a
 * primary file, picks the em size from it, opens the face and reads the metrics. Glyph then finds
 * a face that has the character, pulling in fallback faces through fontconfig, renders it to 8-bit
 * coverage and keeps the image. One process-wide Engine holds the FreeType library, the instance
 * cache and a recursive mutex that Get, Glyph and InstalledFontFamilies take.
 */
#include "platform/graphics/FontEngine.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

namespace {

struct Engine {
  // Recursive because calls nest under it: Get reaches Glyph through TakeMetrics and Advance, and
  // Glyph for a tab calls Advance for a space.
  std::recursive_mutex lock;
  FT_Library library = nullptr;
  bool fontconfigReady = false;
  // Keyed by CacheKey. Entries are never removed, so every instance lives as long as the engine.
  std::map<std::string, std::shared_ptr<FontInstance>> instances;

  Engine() {
    // A failed init leaves library null. Open then refuses every file, so instances have no faces
    // and draw nothing.
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
    fontconfigReady = FcInit() == FcTrue;
  }
  ~Engine() {
    // The instances, and with them their FreeType faces, are released before the library they
    // belong to.
    instances.clear();
    if (library) FT_Done_FreeType(library);
  }
};

// The one font engine of the process: the FreeType library and the instance cache.
Engine& TheEngine() {
  // Lives for the whole run: drawing objects (stock fonts among them) still hold font instances
  // when the static handle tables go at exit, and must find the library alive then.
  static auto* engine = new Engine;
  return *engine;
}

}  // namespace

std::vector<std::string> InstalledFontFamilies() {
  Engine& e = TheEngine();
  std::lock_guard lock(e.lock);
  std::vector<std::string> families;
  // The list is empty when fontconfig failed to start.
  if (!e.fontconfigReady) return families;
  // An empty pattern lists every installed font, and the object set asks only for its family.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      // Only the first family name of each font is taken. A linear search drops repeats and keeps
      // the order in which names first appear.
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family) {
        std::string name = reinterpret_cast<const char*>(family);
        if (std::find(families.begin(), families.end(), name) == families.end()) families.push_back(std::move(name));
      }
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return families;
}

namespace {

struct FaceRequest {
  std::string family;
  // Set for the Chinese face names; MatchFont then asks for fonts that cover the zh-cn language.
  bool chinese = false;
};

std::string Lower(std::string s) {
  // ASCII only: the UTF-8 bytes of the Chinese names pass through unchanged, so they match the
  // table as written.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

FaceRequest MapFaceName(const std::string& name) {
  static const std::map<std::string, FaceRequest> table = {
      {"", {"sans-serif", false}},
      {"arial", {"sans-serif", false}},
      {"tahoma", {"sans-serif", false}},
      {"ms sans serif", {"sans-serif", false}},
      {"microsoft sans serif", {"sans-serif", false}},
      {"verdana", {"sans-serif", false}},
      {"segoe ui", {"sans-serif", false}},
      {"system", {"sans-serif", false}},
      {"宋体", {"sans-serif", true}},
      {"新宋体", {"sans-serif", true}},
      {"simsun", {"sans-serif", true}},
      {"nsimsun", {"sans-serif", true}},
      {"黑体", {"sans-serif", true}},
      {"simhei", {"sans-serif", true}},
      {"微软雅黑", {"sans-serif", true}},
      {"microsoft yahei", {"sans-serif", true}},
      {"courier new", {"monospace", false}},
      {"courier", {"monospace", false}},
      {"fixedsys", {"monospace", false}},
      {"terminal", {"monospace", false}},
      {"times new roman", {"serif", false}},
  };
  // Example: "Courier New" becomes "courier new" and maps to monospace, and an empty name maps to
  // sans-serif.
  auto it = table.find(Lower(name));
  if (it != table.end()) return it->second;
  // Unknown names go to fontconfig as given, in their own case.
  return {name, false};
}

struct MatchedFile {
  std::string path;
  int index = 0;
  std::string family;
};

// Asks fontconfig for the best file of a family (or of a character when ch != 0).
bool MatchFont(const std::string& family, bool chinese, bool bold, bool italic, char32_t ch, MatchedFile* out) {
  if (!TheEngine().fontconfigReady) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  // An empty family adds no family, which the character search in Find relies on.
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (chinese) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // With ch set, the match must cover that character; Find uses this for fallback faces.
  if (ch) {
    FcCharSet* set = FcCharSetCreate();
    FcCharSetAddChar(set, ch);
    FcPatternAddCharSet(pattern, FC_CHARSET, set);
    FcCharSetDestroy(set);
  }
  // Configuration and default substitution must run before FcFontMatch, which then returns the
  // closest font.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  FcChar8* fam = nullptr;
  int index = 0;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    out->path = reinterpret_cast<const char*>(file);
    // The index stays 0, the file's first face, when the match has none.
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    out->index = index;
    // family keeps its previous value when the match has no family name.
    if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
      out->family = reinterpret_cast<const char*>(fam);
  }
  FcPatternDestroy(match);
  return ok;
}

// Example: face "Arial", height -12 and weight 700, without italic, underline or strikeout, gives
// "arial|-12|1|0|0|0". Fields not in the key, such as the width, let such LOGFONTs share one
// instance.
std::string CacheKey(const LOGFONT& lf) {
  return Lower(lf.lfFaceName) + "|" + std::to_string(lf.lfHeight) + "|" + std::to_string(lf.lfWeight >= 600) + "|" +
         std::to_string(lf.lfItalic != 0) + "|" + std::to_string(lf.lfUnderline != 0) + "|" +
         std::to_string(lf.lfStrikeOut != 0);
}

// Converts design units to pixels, rounded, and gives 0 for a face without units per em. Example:
// 1854 units at em 16 with 2048 units per em give 14.48, so 14.
int Scale(long units, int em, int upem) {
  return upem > 0 ? static_cast<int>(std::lround(static_cast<double>(units) * em / upem)) : 0;
}

}  // namespace

struct FontInstance::Impl {
  struct Face {
    FT_Face face = nullptr;
    bool synthBold = false;
    bool synthItalic = false;
  };
  // Find appends fallback faces after the primary, and their indices stay stable for lookup.
  std::vector<Face> faces;  // [0] the primary face
  // Maps path#index to the face's index, or to -1 once opening failed, so a bad file is tried only
  // once.
  std::map<std::string, int> byPath;
  // Misses are cached too, as face 0 and glyph 0.
  std::unordered_map<char32_t, std::pair<int, FT_UInt>> lookup;  // face and glyph index per character
  // Glyph returns references into this map, and they stay valid as later entries are added.
  std::unordered_map<char32_t, GlyphImage> glyphs;
  bool bold = false, italic = false;
  int em = 12;

  ~Impl() {
    for (Face& f : faces)
      if (f.face) FT_Done_Face(f.face);
  }

  // Opens a face file at the instance's size; -1 when it cannot be opened.
  int Open(const MatchedFile& m) {
    const std::string key = m.path + "#" + std::to_string(m.index);
    if (auto it = byPath.find(key); it != byPath.end()) return it->second;
    FT_Face face = nullptr;
    if (!TheEngine().library || FT_New_Face(TheEngine().library, m.path.c_str(), m.index, &face) != 0) {
      byPath[key] = -1;
      return -1;
    }
    // Width 0 makes FreeType use the height for both dimensions.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em));
    // A face without its own bold or italic design gets them synthesised.
    faces.push_back({face, bold && !(face->style_flags & FT_STYLE_FLAG_BOLD),
                     italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC)});
    const int index = static_cast<int>(faces.size()) - 1;
    byPath[key] = index;
    return index;
  }

  std::pair<int, FT_UInt> Find(char32_t ch) {
    // The first face that has a glyph wins, with the primary face tried first.
    if (auto it = lookup.find(ch); it != lookup.end()) return it->second;
    std::pair<int, FT_UInt> found{0, 0};
    auto tryFace = [&](int i) {
      if (i < 0 || found.second) return;
      const FT_UInt g = FT_Get_Char_Index(faces[static_cast<std::size_t>(i)].face, ch);
      if (g) found = {i, g};
    };
    for (std::size_t i = 0; i < faces.size() && !found.second; ++i) tryFace(static_cast<int>(i));
    // Characters below 0x20 never trigger fallback. Fallback tries a Chinese sans-serif first,
    // then any font that covers ch; a -1 from Open is ignored by tryFace.
    if (!found.second && ch >= 0x20) {
      MatchedFile m;
      if (MatchFont("sans-serif", true, bold, italic, 0, &m)) tryFace(Open(m));
      if (!found.second && MatchFont("", false, bold, italic, ch, &m)) tryFace(Open(m));
    }
    // A character that no face covers stays {0, 0}, so Glyph draws glyph 0 of the primary face.
    lookup[ch] = found;
    return found;
  }
};

FontInstance::~FontInstance() = default;

namespace {

// The em size: asked directly (a negative height), or derived from the cell height through the
// face's design units; 12 when neither can be had.
int ChooseEmSize(FT_Library library, const LOGFONT& lf, bool matched, const MatchedFile& primary) {
  // A negative height asks for the em directly; zero gives 12.
  int em = lf.lfHeight < 0 ? -lf.lfHeight : 12;
  FT_Face probe = nullptr;
  if (matched && library && FT_New_Face(library, primary.path.c_str(), primary.index, &probe) == 0) {
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(probe, FT_SFNT_OS2));
    // The cell height in design units comes from the OS/2 Windows ascent plus descent, or
    // otherwise from the ascender minus the (negative) descender.
    const long cellUnits = os2 && os2->usWinAscent + os2->usWinDescent > 0
                               ? static_cast<long>(os2->usWinAscent) + os2->usWinDescent
                               : static_cast<long>(probe->ascender) - probe->descender;
    if (lf.lfHeight > 0 && cellUnits > 0)
      em = std::max(1, static_cast<int>(std::lround(static_cast<double>(lf.lfHeight) * probe->units_per_EM / cellUnits)));
    FT_Done_Face(probe);
  }
  // Clamped to 1..2048 pixels whatever the request.
  return std::clamp(em, 1, 2048);
}

}  // namespace

// The metrics from the primary face (its OS/2 table where it has one), and what a face cannot
// give derived from the em size.
void FontInstance::TakeMetrics() {
  // Reads impl_->faces and calls Advance, so Get calls it only after the primary face is opened.
  const int em = em_;
  if (!impl_->faces.empty()) {
    FT_Face face = impl_->faces[0].face;
    const int upem = face->units_per_EM;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Win ascent and descent are scaled from design units. Without an OS/2 table, the sized face's
    // 26.6 fixed-point ascender and descender are rounded up to pixels.
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
      ascent_ = Scale(os2->usWinAscent, em, upem);
      descent_ = Scale(os2->usWinDescent, em, upem);
      aveCharWidth_ = Scale(os2->xAvgCharWidth, em, upem);
      strikePos_ = Scale(os2->yStrikeoutPosition, em, upem);
    } else {
      ascent_ = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
      descent_ = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    }
    maxCharWidth_ = Scale(face->max_advance_width, em, upem);
    // FreeType reports the underline position below the baseline as negative, so it is negated
    // into a downward distance; both values are at least 1.
    underlinePos_ = std::max(1, Scale(-face->underline_position, em, upem));
    lineThickness_ = std::max(1, Scale(face->underline_thickness, em, upem));
  }
  // Fallback without usable metrics: ascent is 4/5 and descent 1/5 of the em. Example: em 12 gives
  // 10 and 2.
  if (ascent_ + descent_ <= 0) {
    ascent_ = em - em / 5;
    descent_ = em / 5;
  }
  // Falls back to the advance of 'x', which renders and caches that glyph.
  if (aveCharWidth_ <= 0) aveCharWidth_ = std::max(1, Advance(U'x'));
  if (maxCharWidth_ <= 0) maxCharWidth_ = em;
  if (strikePos_ <= 0) strikePos_ = std::max(1, ascent_ / 3);
}

std::shared_ptr<FontInstance> FontInstance::Get(const LOGFONT& lf) {
  Engine& engine = TheEngine();
  std::lock_guard<std::recursive_mutex> guard(engine.lock);
  const std::string key = CacheKey(lf);
  // The lock covers both lookup and build, so two threads asking for one key get the same
  // instance.
  if (auto it = engine.instances.find(key); it != engine.instances.end()) return it->second;

  std::shared_ptr<FontInstance> font(new FontInstance());
  font->request_ = lf;
  font->impl_ = std::make_unique<Impl>();
  Impl& impl = *font->impl_;
  impl.bold = lf.lfWeight >= 600;
  impl.italic = lf.lfItalic != 0;

  const FaceRequest req = MapFaceName(lf.lfFaceName);
  MatchedFile primary;
  // If the mapped family does not match, a Chinese sans-serif is tried. If neither matches, the
  // instance has no faces, every glyph is empty with advance 0, and the metrics come from the em
  // size alone.
  const bool matched = MatchFont(req.family, req.chinese, impl.bold, impl.italic, 0, &primary) ||
                       MatchFont("sans-serif", true, impl.bold, impl.italic, 0, &primary);
  const int em = ChooseEmSize(engine.library, lf, matched, primary);
  impl.em = em;
  font->em_ = em;
  font->family_ = primary.family;
  if (matched) impl.Open(primary);
  font->TakeMetrics();
  engine.instances[key] = font;
  return font;
}

const GlyphImage& FontInstance::Glyph(char32_t ch) {
  Engine& engine = TheEngine();
  std::lock_guard<std::recursive_mutex> guard(engine.lock);
  Impl& impl = *impl_;
  if (auto it = impl.glyphs.find(ch); it != impl.glyphs.end()) return it->second;
  GlyphImage image;
  if (!impl.faces.empty()) {
    const auto [faceIndex, glyphIndex] = impl.Find(ch);
    const Impl::Face& f = impl.faces[static_cast<std::size_t>(faceIndex)];
    FT_Face face = f.face;
    // Loads outlines only, without embedded bitmaps, so synthetic emboldening and slanting apply
    // before rendering.
    if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
      if (f.synthBold) FT_GlyphSlot_Embolden(face->glyph);
      if (f.synthItalic) FT_GlyphSlot_Oblique(face->glyph);
      // The advance is taken from the possibly emboldened outline, rounded from 26.6 fixed point,
      // before rendering.
      image.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
      if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        image.left = face->glyph->bitmap_left;
        image.top = face->glyph->bitmap_top;
        image.width = static_cast<int>(bm.width);
        image.rows = static_cast<int>(bm.rows);
        image.coverage.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.rows));
        for (int y = 0; y < image.rows; ++y) {
          const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
          std::uint8_t* dst = image.coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
          // Gray bitmaps are copied row by row through the pitch. 1-bit bitmaps are expanded to 0
          // or 255 per pixel, high bit first, and other modes leave the coverage at 0.
          if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::copy(src, src + image.width, dst);
          } else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (int x = 0; x < image.width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
          }
        }
      }
    }
  }
  // Tab, line feed and return draw nothing. A tab advances as far as a space, which may render and
  // cache the space glyph first.
  if (ch == U'\t' || ch == U'\n' || ch == U'\r') {
    image = GlyphImage{};
    if (ch == U'\t') image.advance = Advance(U' ');
  }
  return impl.glyphs.emplace(ch, std::move(image)).first->second;
}

int FontInstance::Advance(char32_t ch) { return Glyph(ch).advance; }

int FontInstance::TextWidth(const std::u32string& text) {
  int w = 0;
  // Advances are summed without kerning.
  for (char32_t ch : text) w += Advance(ch);
  return w;
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  // Utf8Next must move i forward on each call. The reserve assumes at most one code point per
  // byte.
  for (std::size_t i = 0; i < text.size();) out.push_back(Utf8Next(text, i));
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t cp : text) out += Utf8Encode(cp);
  return out;
}
