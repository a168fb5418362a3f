// Text: metrics, extents, TextOut, ExtTextOut, TabbedTextOut and DrawText over the font engine.

#include <algorithm>
#include <cstring>

#include "platform/graphics/DeviceContext.h"
#include "platform/graphics/FontEngine.h"

using namespace gdi_detail;

namespace {

// Rounded v / 255 for products up to 255 * 255 without a division: 65025 gives 255 and 128 gives
// 1.
inline std::uint32_t Div255(std::uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// Mixes the text colour into a pixel by coverage; the alpha byte becomes 0.
inline std::uint32_t Mix(std::uint32_t text, std::uint32_t dst, std::uint32_t c) {
  // Full coverage takes the text colour directly, skipping the blend.
  if (c == 255) return text & 0x00FFFFFF;
  const std::uint32_t ic = 255 - c;
  // Each channel is text * c + dst * (255 - c) over 255: blue 255 over 0 at c = 128 gives (32640 +
  // 128 + 128) >> 8 = 128.
  const std::uint32_t b = Div255((text & 0xFF) * c + (dst & 0xFF) * ic);
  const std::uint32_t g = Div255(((text >> 8) & 0xFF) * c + ((dst >> 8) & 0xFF) * ic);
  const std::uint32_t r = Div255(((text >> 16) & 0xFF) * c + ((dst >> 16) & 0xFF) * ic);
  return b | (g << 8) | (r << 16);
}

// The rectangles text may touch: the DC's clip, narrowed to `limit` when given (surface
// coordinates).
std::vector<TRect> TextClip(DeviceContext& dc, const TRect* limit) {
  // Clip rectangles that the limit reduces to nothing are dropped, so callers can loop without
  // checking.
  std::vector<TRect> out;
  for (const TRect& c : dc.ClipRects()) {
    const TRect r = limit ? Intersect(c, *limit) : c;
    if (!r.IsEmpty()) out.push_back(r);
  }
  return out;
}

void DrawGlyph(PixelSurface& s, const GlyphImage& g, int penX, int baseline, std::uint32_t color,
               const std::vector<TRect>& clips) {
  // Glyphs with no bitmap, such as a space, draw nothing; the caller still advances the pen.
  if (g.width == 0 || g.rows == 0) return;
  // The bitmap sits g.left right of the pen and g.top above the baseline: pen 10, baseline 20,
  // left 1, top 12, 6 x 14 gives {11, 8, 17, 22}.
  const TRect box{penX + g.left, baseline - g.top, penX + g.left + g.width, baseline - g.top + g.rows};
  for (const TRect& c : clips) {
    const TRect r = Intersect(c, box);
    if (r.IsEmpty()) continue;
    for (int y = r.Top; y < r.Bottom; ++y) {
      // Coverage rows are g.width bytes apart; the intersection keeps y - box.Top and x - box.Left
      // inside the bitmap.
      const std::uint8_t* cov = g.coverage.data() + static_cast<std::size_t>(y - box.Top) * static_cast<std::size_t>(g.width);
      for (int x = r.Left; x < r.Right; ++x) {
        const std::uint32_t a = cov[x - box.Left];
        // Zero coverage leaves the pixel as it is.
        if (!a) continue;
        // 32-bit surfaces are written in place through the row pointer; others go through PixelAt
        // and SetPixelAt.
        if (s.BitsPerPixel() == 32) {
          std::uint32_t& px = s.Row32(y)[x];
          px = Mix(color, px, a);
        } else {
          s.SetPixelAt(x, y, Mix(color, s.PixelAt(x, y), a));
        }
      }
    }
  }
}

void FillRects(PixelSurface& s, const TRect& r, std::uint32_t value, const std::vector<TRect>& clips) {
  for (const TRect& c : clips) {
    const TRect part = Intersect(c, r);
    // Fills only the parts of r inside each clip rectangle, copying value over what is there.
    if (!part.IsEmpty()) FillSurfaceRect(s, part, value, R2_COPYPEN);
  }
}

// One run of text at pen position (x, baseline) in surface coordinates: glyphs, then underline
// and strike-out across its advance. `underlineAt` marks single characters to underline
// (mnemonics). Answers the run's advance.
int DrawRun(DeviceContext& dc, FontInstance& font, const std::u32string& text, int x, int baseline,
            const std::vector<TRect>& clips, const int* dx = nullptr, const std::vector<bool>* underlineAt = nullptr) {
  const std::uint32_t color = PixelOf(dc.state.textColor);
  int pen = x;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const GlyphImage& g = font.Glyph(text[i]);
    DrawGlyph(*dc.surface, g, pen, baseline, color, clips);
    // Advances from dx, when given, replace the glyph's own, both for placing the next glyph and
    // for the underline width.
    const int advance = dx ? dx[i] : g.advance;
    // A mnemonic underline covers that single character's advance at the font's underline
    // position.
    if (underlineAt && i < underlineAt->size() && (*underlineAt)[i]) {
      const int uy = baseline + font.UnderlinePosition();
      FillRects(*dc.surface, {pen, uy, pen + advance, uy + font.LineThickness()}, color, clips);
    }
    pen += advance;
  }
  const LOGFONT& lf = font.Request();
  // Font underline and strike-out span the whole run from x to the final pen.
  if (lf.lfUnderline) {
    const int uy = baseline + font.UnderlinePosition();
    FillRects(*dc.surface, {x, uy, pen, uy + font.LineThickness()}, color, clips);
  }
  if (lf.lfStrikeOut) {
    // The strike-out sits StrikeOutPosition above the baseline, the underline UnderlinePosition
    // below it.
    const int sy = baseline - font.StrikeOutPosition();
    FillRects(*dc.surface, {x, sy, pen, sy + font.LineThickness()}, color, clips);
  }
  return pen - x;
}

std::u32string Decode(const char* s, int c) {
  if (!s) return {};
  // A negative count means a null-terminated string; the count is in bytes of UTF-8, not
  // characters.
  const std::size_t n = c < 0 ? std::strlen(s) : static_cast<std::size_t>(c);
  return DecodeUtf8(std::string_view(s, n));
}

// Text output at a logical point under the DC's text alignment.
BOOL Output(HDC hdc, int x, int y, UINT options, const TRect* lprect, const std::u32string& text, const int* dx) {
  auto dc = FindDC(hdc);
  // An unknown DC fails; a DC without a surface succeeds without drawing.
  if (!dc) return FALSE;
  if (!dc->surface) return TRUE;
  auto font = FontOf(*dc);
  const UINT align = dc->state.textAlign;
  // With TA_UPDATECP the DC's current position replaces x and y.
  if (align & TA_UPDATECP) {
    x = dc->state.penPos.X;
    y = dc->state.penPos.Y;
  }
  int width = 0;
  // The run's width sums dx when given, else each character's advance; the alignment below uses
  // it.
  for (std::size_t i = 0; i < text.size(); ++i) width += dx ? dx[i] : font->Advance(text[i]);
  const TPoint off = dc->Offset();
  int left = x + off.X;
  // TA_CENTER includes TA_RIGHT's bit, so it is tested by equality first: width 40 centred moves
  // left by 20, right-aligned by 40.
  if ((align & TA_CENTER) == TA_CENTER)
    left -= width / 2;
  else if (align & TA_RIGHT)
    left -= width;
  int top = y + off.Y;
  // TA_BASELINE likewise includes TA_BOTTOM's bit; top ends as the cell top, a baseline y rising
  // by the ascent.
  if ((align & TA_BASELINE) == TA_BASELINE)
    top -= font->Ascent();
  else if (align & TA_BOTTOM)
    top -= font->Height();
  const std::vector<TRect> clipAll = TextClip(*dc, nullptr);
  TRect limit{};
  // lprect is logical; it is moved to surface coordinates like the pen.
  if (lprect) limit = {lprect->Left + off.X, lprect->Top + off.Y, lprect->Right + off.X, lprect->Bottom + off.Y};
  // ETO_OPAQUE fills the whole rectangle with the background colour, clipped only by the DC.
  if ((options & ETO_OPAQUE) && lprect) FillRects(*dc->surface, limit, PixelOf(dc->state.bkColor), clipAll);
  // ETO_CLIPPED confines the glyphs to the rectangle as well.
  const std::vector<TRect> clips = (options & ETO_CLIPPED) && lprect ? TextClip(*dc, &limit) : clipAll;
  // OPAQUE background mode fills just the text cell, unless ETO_OPAQUE already filled.
  if (dc->state.bkMode == OPAQUE && !(options & ETO_OPAQUE))
    FillRects(*dc->surface, {left, top, left + width, top + font->Height()}, PixelOf(dc->state.bkColor), clips);
  // DrawRun takes a baseline, the cell top plus the ascent.
  DrawRun(*dc, *font, text, left, top + font->Ascent(), clips, dx);
  if (align & TA_UPDATECP) {
    // Centred text leaves the current position where it was; right-aligned text moves it left by
    // the width.
    if ((align & TA_CENTER) != TA_CENTER) dc->state.penPos.X += (align & TA_RIGHT) ? -width : width;
  }
  return TRUE;
}

bool IsWide(char32_t c) {
  // Wide characters allow a line break before or after them; the ranges are Unicode blocks treated
  // as wide.
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Chinese line breaking: closing punctuation never starts a line, opening punctuation never ends
// one (a line ends one character early instead).
bool NoBreakBefore(char32_t c) {
  static const std::u32string closing = U"，。、；：？！）」』】〉》〕］｝”’…—·～%,.;:?!)]}";
  return closing.find(c) != std::u32string::npos;
}

bool NoBreakAfter(char32_t c) {
  static const std::u32string opening = U"（「『【〈《〔［｛“‘([{";
  return opening.find(c) != std::u32string::npos;
}

bool CanBreakBefore(const std::u32string& s, std::size_t i) {
  // Needs i >= 1. Between two narrow characters only a space is a break point; a space always is
  // one, and beside a wide character the punctuation rules decide.
  const char32_t c = s[i], prev = s[i - 1];
  if (c != U' ' && !IsWide(c) && !IsWide(prev)) return false;
  if (c == U' ') return true;
  return !NoBreakBefore(c) && !NoBreakAfter(prev);
}

struct Line {
  std::u32string text;
  // One flag per character of text, true for a mnemonic to underline.
  std::vector<bool> underline;
};

// Width of a line with tabs expanded (when asked) to multiples of 8 average widths.
int LineWidth(FontInstance& font, const std::u32string& s, bool expandTabs) {
  int w = 0;
  // The tab width is at least 1 so the division below cannot be by zero.
  const int tab = std::max(1, 8 * font.AveCharWidth());
  // A tab jumps to the next multiple of tab: with tab 56 and w 60, w becomes 112. Without
  // expandTabs a tab is measured as a glyph.
  for (char32_t c : s) w = (c == U'\t' && expandTabs) ? (w / tab + 1) * tab : w + font.Advance(c);
  return w;
}

// Splits one paragraph into lines no wider than maxWidth, breaking at spaces and around wide
// (CJK) characters; spaces at a break are dropped.
// Lines of at most maxWidth, broken after a space or beside a wide (CJK) character. A word wider
// than the line stays whole unless breakWords (DT_EDITCONTROL), which breaks it where it fills
// the line, as an edit control does.
std::vector<Line> Wrap(FontInstance& font, const Line& para, int maxWidth, bool expandTabs, bool breakWords) {
  std::vector<Line> out;
  const std::u32string& s = para.text;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t lastBreak = std::string::npos;  // the line may end before this index
    std::size_t end = start;
    int width = 0;
    const int tab = std::max(1, 8 * font.AveCharWidth());
    for (; end < s.size(); ++end) {
      const char32_t c = s[end];
      // lastBreak keeps the latest index the line may end before, up to and including the current
      // one.
      if (end > start && CanBreakBefore(s, end)) lastBreak = end;
      const int next = (c == U'\t' && expandTabs) ? (width / tab + 1) * tab : width + font.Advance(c);
      // Only a non-space character that is not first on the line can overflow, so every line takes
      // at least one character and trailing spaces never force a break. With 10 pixels a character
      // and maxWidth 50, "hello world" breaks at the space at index 5 when 'w' would reach 70.
      if (next > maxWidth && end > start && c != U' ') {
        if (lastBreak != std::string::npos && lastBreak > start) end = lastBreak;
        else if (breakWords) {
          // The line ends before the character that overflows it.
        } else {
          // A word wider than the line: it stays whole, up to the next break opportunity.
          while (end < s.size() && s[end] != U' ' && !IsWide(s[end])) ++end;
        }
        break;
      }
      width = next;
    }
    std::size_t lineEnd = end;
    while (lineEnd > start && s[lineEnd - 1] == U' ') --lineEnd;
    Line line;
    line.text = s.substr(start, lineEnd - start);
    line.underline.assign(para.underline.begin() + static_cast<std::ptrdiff_t>(start),
                          para.underline.begin() + static_cast<std::ptrdiff_t>(lineEnd));
    out.push_back(std::move(line));
    // The next line starts after any spaces at the break.
    start = end;
    while (start < s.size() && s[start] == U' ') ++start;
  }
  // An empty paragraph still yields one empty line, so blank lines keep their height.
  if (out.empty()) out.push_back({});
  return out;
}

// Shortens a line to fit maxWidth with "..." at its end, or in a path before its last part.
void Ellipsize(FontInstance& font, Line& line, int maxWidth, bool path, bool expandTabs) {
  // Text that already fits is left alone, underline flags included.
  if (LineWidth(font, line.text, expandTabs) <= maxWidth) return;
  const std::u32string dots = U"...";
  std::u32string head = line.text, tail;
  if (path) {
    // For a path the tail keeps the last separator and all after it, and the head is shortened
    // first: "/usr/local/file.txt" can become "/usr/lo.../file.txt".
    const std::size_t slash = line.text.find_last_of(U"/\\");
    if (slash != std::u32string::npos) {
      head = line.text.substr(0, slash);
      tail = line.text.substr(slash);
    }
  }
  while (!head.empty() && LineWidth(font, head + dots + tail, expandTabs) > maxWidth) head.pop_back();
  // When even the dots plus the tail are too wide, the tail is cut from its end too.
  if (head.empty())
    while (!tail.empty() && LineWidth(font, dots + tail, expandTabs) > maxWidth) tail.pop_back();
  line.text = head + dots + tail;
  // Character positions have shifted, so all mnemonic underlines are dropped.
  line.underline.assign(line.text.size(), false);
}

// Strips "&" prefixes: "&x" marks x, "&&" is a literal "&".
Line StripPrefixes(const std::u32string& s, UINT format) {
  Line out;
  const bool noPrefix = format & DT_NOPREFIX;
  const bool hide = format & DT_HIDEPREFIX;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // With DT_NOPREFIX every '&' is kept as text.
    if (!noPrefix && s[i] == U'&') {
      if (i + 1 < s.size() && s[i + 1] == U'&') {
        out.text.push_back(U'&');
        out.underline.push_back(false);
        ++i;
        continue;
      }
      // "&F" keeps F and flags it unless DT_HIDEPREFIX, so "&File" gives "File" with F underlined;
      // a lone '&' at the end is dropped.
      if (i + 1 < s.size()) {
        out.text.push_back(s[i + 1]);
        out.underline.push_back(!hide);
        ++i;
      }
      continue;
    }
    out.text.push_back(s[i]);
    out.underline.push_back(false);
  }
  return out;
}

// DrawText's lines: one with the line breaks dropped (DT_SINGLELINE), else a paragraph a
// line break (CR LF and LF CR are each one), wrapped to the width with DT_WORDBREAK.
std::vector<Line> LayOutLines(FontInstance& font, const std::u32string& all, UINT format, int maxWidth) {
  std::vector<Line> lines;
  if (format & DT_SINGLELINE) {
    std::u32string flat;
    // Line breaks are removed, not replaced by spaces: a, a line break and b become "ab".
    for (char32_t c : all)
      if (c != U'\r' && c != U'\n') flat.push_back(c);
    lines.push_back(StripPrefixes(flat, format));
    return lines;
  }
  std::u32string para;
  auto endParagraph = [&]() {
    Line p = StripPrefixes(para, format);
    // With DT_WORDBREAK each paragraph is wrapped on its own, so a paragraph always starts a new
    // line.
    if (format & DT_WORDBREAK) {
      for (Line& l : Wrap(font, p, maxWidth, (format & DT_EXPANDTABS) != 0, (format & DT_EDITCONTROL) != 0))
        lines.push_back(std::move(l));
    } else {
      lines.push_back(std::move(p));
    }
    para.clear();
  };
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == U'\r' || all[i] == U'\n') {
      // A CR LF or LF CR pair counts as one break; CR CR or LF LF are two, leaving an empty line
      // between.
      if (i + 1 < all.size() && (all[i + 1] == U'\r' || all[i + 1] == U'\n') && all[i + 1] != all[i]) ++i;
      endParagraph();
    } else {
      para.push_back(all[i]);
    }
  }
  // The last paragraph is always ended, so text ending in a line break gets a final empty line,
  // and empty text gives one line.
  endParagraph();
  return lines;
}

// The advance of each character of a line whose tabs move the pen to the next stop.
std::vector<int> TabbedAdvances(FontInstance& font, const std::u32string& text, int tab) {
  std::vector<int> dx(text.size());
  int pen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // dx[i] is the distance to the next pen position: with tab 56, a tab at pen 30 gets 26.
    const int next = text[i] == U'\t' ? (pen / tab + 1) * tab : pen + font.Advance(text[i]);
    dx[i] = next - pen;
    pen = next;
  }
  return dx;
}

// Draws DrawText's lines into the rectangle, aligned as the format asks.
void DrawLines(DeviceContext& dc, FontInstance& font, const std::vector<Line>& lines, const TRect& rc, UINT format) {
  const bool expandTabs = format & DT_EXPANDTABS;
  const int lineHeight = font.Height();
  int top = rc.Top;
  // Vertical centring and bottom alignment apply only to single-line text; multi-line text starts
  // at rc.Top. A 16-pixel line in a rectangle from 0 to 100 centres at top 42.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      top = rc.Top + (rc.Bottom - rc.Top - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      top = rc.Bottom - lineHeight;
  }
  const TPoint off = dc.Offset();
  const TRect limit{rc.Left + off.X, rc.Top + off.Y, rc.Right + off.X, rc.Bottom + off.Y};
  // Text is clipped to the rectangle unless DT_NOCLIP, and always to the DC's clip.
  const std::vector<TRect> clips = TextClip(dc, (format & DT_NOCLIP) ? nullptr : &limit);
  const int tab = std::max(1, 8 * font.AveCharWidth());
  for (const Line& line : lines) {
    const int width = LineWidth(font, line.text, expandTabs);
    int left = rc.Left;
    // Each line is aligned on its own width.
    if (format & DT_CENTER)
      left = rc.Left + (rc.Right - rc.Left - width) / 2;
    else if (format & DT_RIGHT)
      left = rc.Right - width;
    const int sx = left + off.X, sy = top + off.Y;
    if (dc.state.bkMode == OPAQUE)
      FillRects(*dc.surface, {sx, sy, sx + width, sy + lineHeight}, PixelOf(dc.state.bkColor), clips);
    // Only lines that contain a tab need explicit advances; the others use the glyph advances.
    if (expandTabs && line.text.find(U'\t') != std::u32string::npos) {
      const std::vector<int> dx = TabbedAdvances(font, line.text, tab);
      DrawRun(dc, font, line.text, sx, sy + font.Ascent(), clips, dx.data(), &line.underline);
    } else {
      DrawRun(dc, font, line.text, sx, sy + font.Ascent(), clips, nullptr, &line.underline);
    }
    // Lines follow each other at the font height, whether or not they fit in rc.
    top += lineHeight;
  }
}

}  // namespace

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* lptm) {
  auto dc = FindDC(hdc);
  if (!dc || !lptm) return FALSE;
  auto font = FontOf(*dc);
  const LOGFONT& lf = font->Request();
  TEXTMETRIC tm;
  tm.tmAscent = font->Ascent();
  tm.tmDescent = font->Descent();
  tm.tmHeight = font->Height();
  // Internal leading is the height beyond the em size, never negative.
  tm.tmInternalLeading = std::max(0, font->Height() - font->EmSize());
  tm.tmAveCharWidth = font->AveCharWidth();
  tm.tmMaxCharWidth = font->MaxCharWidth();
  // FW_DONTCARE is reported as FW_NORMAL.
  tm.tmWeight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
  tm.tmItalic = lf.lfItalic ? 1 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  tm.tmCharSet = lf.lfCharSet;
  *lptm = tm;
  return TRUE;
}

int GetTextFace(HDC hdc, int c, std::string* lpName) {
  auto dc = FindDC(hdc);
  if (!dc) return 0;
  const std::string& name = FontOf(*dc)->FamilyName();
  // A positive c truncates the copy to c bytes; the return value is the full name length either
  // way.
  if (lpName) *lpName = c > 0 ? name.substr(0, static_cast<std::size_t>(c)) : name;
  return static_cast<int>(name.size());
}

BOOL GetTextExtentPoint32(HDC hdc, const char* lpString, int c, TSize* psizl) {
  auto dc = FindDC(hdc);
  // A negative count is measured as zero characters below, never as a null-terminated string.
  if (!dc || !psizl || (c > 0 && !lpString)) return FALSE;
  auto font = FontOf(*dc);
  psizl->cx = font->TextWidth(Decode(lpString, std::max(c, 0)));
  psizl->cy = font->Height();
  return TRUE;
}

BOOL GetTextExtentPoint32(HDC hdc, const std::string& text, TSize* psizl) {
  return GetTextExtentPoint32(hdc, text.data(), static_cast<int>(text.size()), psizl);
}

BOOL TextOut(HDC hdc, int x, int y, const char* lpString, int c) {
  // A negative count is refused here rather than measured as a terminated string.
  if (c < 0 || (c > 0 && !lpString)) return FALSE;
  return Output(hdc, x, y, 0, nullptr, Decode(lpString, c), nullptr);
}

BOOL TextOut(HDC hdc, int x, int y, const std::string& text) {
  return TextOut(hdc, x, y, text.data(), static_cast<int>(text.size()));
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const TRect* lprect, const char* lpString, UINT c,
                const int* lpDx) {
  // A null string is drawn as empty text, whatever c says.
  const std::u32string text = Decode(lpString, lpString ? static_cast<int>(c) : 0);
  return Output(hdc, x, y, options, lprect, text, lpDx);
}

LONG TabbedTextOut(HDC hdc, int x, int y, const char* lpString, int chCount, int nTabPositions,
                   const int* lpnTabStopPositions, int nTabOrigin) {
  auto dc = FindDC(hdc);
  if (!dc || chCount < 0 || (chCount > 0 && !lpString)) return 0;
  auto font = FontOf(*dc);
  const std::u32string text = Decode(lpString, chCount);
  // Splits at tabs and draws each piece at its stop.
  std::vector<int> stops;
  // nTabPositions picks the mode: one value is a repeating interval, several are fixed stops,
  // otherwise stops fall every 8 average character widths.
  if (nTabPositions > 0 && lpnTabStopPositions) stops.assign(lpnTabStopPositions, lpnTabStopPositions + nTabPositions);
  const int every = nTabPositions == 1 && lpnTabStopPositions ? std::max(1, lpnTabStopPositions[0])
                                                              : std::max(1, 8 * font->AveCharWidth());
  int pen = x;
  std::u32string piece;
  auto flush = [&]() {
    if (piece.empty()) return;
    // Each piece goes through Output, so the DC's alignment and background apply to every piece
    // separately.
    Output(hdc, pen, y, 0, nullptr, piece, nullptr);
    pen += font->TextWidth(piece);
    piece.clear();
  };
  for (char32_t ch : text) {
    if (ch != U'\t') {
      piece.push_back(ch);
      continue;
    }
    flush();
    // Stops count from nTabOrigin, not from x.
    const int rel = pen - nTabOrigin;
    int next = -1;
    if (nTabPositions > 1) {
      for (int s : stops)
        if (s > rel) {
          next = s;
          break;
        }
      // Past the last stop a tab advances by one space width: stops {30, 60} and rel 70 give 70
      // plus a space.
      if (next < 0) next = rel + font->Advance(U' ');
    } else {
      // With interval 40 and rel 15, the next stop is 40.
      next = (rel / every + 1) * every;
    }
    pen = nTabOrigin + next;
  }
  flush();
  // Low word is the width from x to the final pen, high word the font height, both cut to 16 bits.
  return static_cast<LONG>(MAKELPARAM(static_cast<WORD>(pen - x), static_cast<WORD>(font->Height())));
}

int DrawText(HDC hdc, const char* lpchText, int cchText, TRect* lprc, UINT format) {
  auto dc = FindDC(hdc);
  if (!dc || !lprc || (!lpchText && cchText != 0)) return 0;
  auto font = FontOf(*dc);
  const bool expandTabs = format & DT_EXPANDTABS;
  const int maxWidth = lprc->Right - lprc->Left;
  std::vector<Line> lines = LayOutLines(*font, Decode(lpchText, cchText), format, maxWidth);
  // Ellipses are not applied when only measuring; DT_WORD_ELLIPSIS is handled like
  // DT_END_ELLIPSIS, and only DT_PATH_ELLIPSIS differs.
  if (!(format & DT_CALCRECT) && (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)))
    for (Line& l : lines) Ellipsize(*font, l, maxWidth, format & DT_PATH_ELLIPSIS, expandTabs);

  // The height of all laid-out lines, returned by every path: 3 lines of a 16-pixel font give 48.
  const int total = font->Height() * static_cast<int>(lines.size());
  // DT_CALCRECT widens or narrows the rectangle to the widest line and sets its height, without
  // drawing.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, LineWidth(*font, l.text, expandTabs));
    lprc->Right = lprc->Left + widest;
    lprc->Bottom = lprc->Top + total;
    return total;
  }
  // With no surface or with DT_PREFIXONLY, the height is returned and nothing is drawn.
  if (!dc->surface || (format & DT_PREFIXONLY)) return total;
  DrawLines(*dc, *font, lines, *lprc, format);
  return total;
}

int DrawText(HDC hdc, const std::string& text, TRect* lprc, UINT format) {
  return DrawText(hdc, text.data(), static_cast<int>(text.size()), lprc, format);
}
