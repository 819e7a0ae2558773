// The demo's interactive sample: a window driven by DirectInput.
//
// The DirectInput mouse runs in normal mode, clamped to the window and
// scaled to fractions of it; the engine's callback moves a cursor, drops a
// mark at each click (left red, right green, middle blue; a double click a
// large yellow one) and collects the characters the DirectInput keyboard
// produces.  Text is drawn with GDI into a texture.  Every event is printed.
// Escape ends it.  Try it under Xvfb with xdotool (tools/input_demo.sh).
//
// Lacks: game controllers (the sample lists them only).
#include "host/demo_input.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "3d/driver.h"
#include "3d/index_block.h"
#include "3d/input_device.h"
#include "3d/material.h"
#include "3d/texture.h"
#include "3d/vertex_buffer.h"
#include "host/demo_png.h"
#include "misc/bitmap.h"
#include "misc/event_server.h"
#include "misc/matrix.h"


using namespace QX3D;
using namespace QXMISC;

namespace {

// The text texture is wider than the window (512 against 480), so its last 32 columns fall outside
// the right edge when it is drawn one texel to a pixel.
const uint32_t Width = 480, Height = 320, TextWidth = 512, TextHeight = 64;

// Lines of text drawn by GDI (white on transparent) whenever they change.
class CTextTexture : public ITexture {
 public:
  CTextTexture() {
    setFilterMode(MagNearest, MinNearestMipOff);
    setReleasable(false);
  }
  void setLines(const std::vector<std::string>& lines) {
    // This is called every frame, so unchanged lines skip both the GDI drawing and the upload.
    if (lines == _Lines) return;
    _Lines = lines;
    doGenerate();  // the pixels now; the driver uploads them again
    touch();
  }
  // GDI draws white on black into a 32-bit bitmap, and the brightness of each pixel then becomes
  // the alpha of a white texel. `setLines` calls this directly, so the pixels are ready before
  // `touch`.
  void doGenerate() override {
    resize(TextWidth, TextHeight, RGBA);
    BITMAPINFO bi;
    ZeroMemory(&bi, sizeof(bi));
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = TextWidth;
    bi.bmiHeader.biHeight = -static_cast<LONG>(TextHeight);  // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !bmp || !bits) return;
    HGDIOBJ old = SelectObject(dc, bmp);
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextColor(dc, RGB(255, 255, 255));
    // Lines start 14 pixels apart: the three that the sample sets begin at rows 4, 18 and 32 of
    // the 64.
    for (size_t i = 0; i < _Lines.size(); ++i)
      TextOutA(dc, 4, 4 + static_cast<int>(i) * 14, _Lines[i].c_str(), static_cast<int>(_Lines[i].size()));
    // GDI may batch its drawing; without the flush the loop below could read the bitmap before the
    // text is in it.
    GdiFlush();
    // Texture rows run bottom up in OpenGL: the last DIB row goes first.
    std::vector<uint8_t>& p = getPixels(0);
    const uint8_t* src = static_cast<const uint8_t*>(bits);
    for (uint32_t y = 0; y < TextHeight; ++y)
      for (uint32_t x = 0; x < TextWidth; ++x) {
        // Offset 1 is the green byte of a DIB pixel (blue, green, red, unused). On white text over
        // black it serves as the coverage. Texture row 0 reads DIB row 63.
        const uint8_t v = src[((TextHeight - 1 - y) * TextWidth + x) * 4 + 1];
        uint8_t* t = &p[(y * TextWidth + x) * 4];
        // The colour is white even where there is no text; only the alpha tells letters from
        // background, so blended edges get no dark fringe.
        t[0] = t[1] = t[2] = 255;
        t[3] = v;
      }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first. The stock font needs no deleting.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }

 private:
  std::vector<std::string> _Lines;
};

// X and Y are fractions of the window, while Size is half the side in pixels: 5 gives a square of
// 10 by 10.
struct CMark {
  float X, Y, Size;
  CColorRGBA Color;
};

// The engine's side: the state the events leave, and a line per event.
class CInputState : public IEventCallback {
 public:
  float X = 0.5f, Y = 0.5f;
  std::vector<CMark> Marks;
  std::string Typed;
  std::string Last = "move the mouse, click, type (Escape ends)";
  bool Quit = false;
  uint32_t Events = 0;

  // The class id is checked before each cast, since the event arrives as its base type. Events of
  // other classes return early, without being counted, printed or kept in `Last`.
  void operator()(const CEvent& e) override {
    char line[96] = "";
    if (e.ClassId == CMouseMoveEvent::Id || e.ClassId == CMouseDownEvent::Id ||
        e.ClassId == CMouseDoubleClickEvent::Id || e.ClassId == CMouseUpEvent::Id ||
        e.ClassId == CMouseWheelEvent::Id) {
      const CMouseEvent& m = static_cast<const CMouseEvent&>(e);
      // Each mouse event carries a position, so the cursor follows clicks and wheel turns as well
      // as moves.
      X = m.X;
      Y = m.Y;
      const char* kind = e.ClassId == CMouseMoveEvent::Id   ? "move"
                         : e.ClassId == CMouseDownEvent::Id ? "down"
                         : e.ClassId == CMouseUpEvent::Id   ? "up"
                         : e.ClassId == CMouseWheelEvent::Id ? "wheel"
                                                             : "double click";
      std::snprintf(line, sizeof line, "mouse %s at %.3f %.3f buttons %u", kind, m.X, m.Y, unsigned(m.Buttons));
      if (e.ClassId == CMouseDownEvent::Id) {
        // Left is tested before right, so a press reported with both buttons gives a red mark;
        // with neither of them the mark is blue.
        const CColorRGBA c = (m.Buttons & LeftButton)    ? CColorRGBA(230, 60, 50, 255)
                             : (m.Buttons & RightButton) ? CColorRGBA(60, 200, 80, 255)
                                                         : CColorRGBA(70, 110, 240, 255);
        Marks.push_back(CMark{m.X, m.Y, 5, c});
      } else if (e.ClassId == CMouseDoubleClickEvent::Id) {
        Marks.push_back(CMark{m.X, m.Y, 10, CColorRGBA(250, 220, 40, 255)});
      }
    } else if (e.ClassId == CKeyDownEvent::Id) {
      const CKeyDownEvent& k = static_cast<const CKeyDownEvent&>(e);
      std::snprintf(line, sizeof line, "key down %u modifiers %u%s", k.KeyCode, unsigned(k.Buttons),
                    k.FirstPress ? " (repeat)" : "");
      if (k.KeyCode == VK_ESCAPE) Quit = true;
    } else if (e.ClassId == CKeyUpEvent::Id) {
      const CKeyUpEvent& k = static_cast<const CKeyUpEvent&>(e);
      std::snprintf(line, sizeof line, "key up %u modifiers %u", k.KeyCode, unsigned(k.Buttons));
    } else if (e.ClassId == CCharEvent::Id) {
      const CCharEvent& c = static_cast<const CCharEvent&>(e);
      std::snprintf(line, sizeof line, "char %u '%c'", c.Character, c.Character >= 32 && c.Character < 127 ? c.Character : '?');
      // Character 8 is backspace and removes the last character, if there is one. Other characters
      // outside 32 to 126 are printed as '?' but not added to the text.
      if (c.Character == 8 && !Typed.empty()) Typed.pop_back();
      else if (c.Character >= 32 && c.Character < 127) Typed += static_cast<char>(c.Character);
      // Keeps the newest 60 characters: at 61 the oldest one is dropped.
      if (Typed.size() > 60) Typed.erase(0, Typed.size() - 60);
    } else {
      return;
    }
    ++Events;
    Last = line;
    std::printf("%s\n", line);
    std::fflush(stdout);
  }
};

// Coloured and textured quads in window pixels (origin at the bottom left),
// rebuilt every frame.
class CQuads {
 public:
  CQuads() {
    _Vb.setVertexFormat(CVertexBuffer::PositionFlag | CVertexBuffer::PrimaryColorFlag | CVertexBuffer::TexCoord0Flag);
  }
  // Corners and indices are emptied together, because the indices count from the start of
  // `_Corners`.
  void clear() {
    _Corners.clear();
    _Block = CIndexBlock();
  }
  void add(float x0, float y0, float x1, float y1, CColorRGBA c, float u0 = 0, float v0 = 0, float u1 = 0,
           float v1 = 0) {
    // The quad's indices start at the number of corners already held, so the second quad uses 4 to
    // 7. Corners run bottom left, bottom right, top right, top left.
    const uint32_t base = static_cast<uint32_t>(_Corners.size());
    _Corners.push_back({x0, y0, u0, v0, c});
    _Corners.push_back({x1, y0, u1, v0, c});
    _Corners.push_back({x1, y1, u1, v1, c});
    _Corners.push_back({x0, y1, u0, v1, c});
    _Block.addQuad(base, base + 1, base + 2, base + 3);
  }
  // Copies the collected corners into the vertex buffer and draws them in one call. An empty list
  // draws nothing.
  void render(IDriver& drv, CMaterial& mat) {
    if (_Corners.empty()) return;
    _Vb.setNumVertices(static_cast<uint32_t>(_Corners.size()));
    for (uint32_t i = 0; i < _Corners.size(); ++i) {
      const CCorner& k = _Corners[i];
      _Vb.setVertexCoord(i, CVector3f(k.X, 0, k.Y));  // engine axes: z up is the screen's y
      _Vb.setColor(i, k.Color);
      _Vb.setTexCoord(i, 0, k.U, k.V);
    }
    drv.activateVertexBuffer(_Vb);
    drv.render(_Block, mat);
  }

 private:
  struct CCorner {
    float X, Y, U, V;
    CColorRGBA Color;
  };
  std::vector<CCorner> _Corners;
  CVertexBuffer _Vb;
  CIndexBlock _Block;
};

}  // namespace

int runInputDemo(IDriver& drv, const CInputDemoOptions& options) {
  if (!drv.init() || !drv.setDisplay(nullptr, CDisplayMode(Width, Height, 32, true, false))) {
    std::printf("input demo: no window\n");
    return 1;
  }
  HWND wnd = static_cast<HWND>(drv.getWindowHandle());
  SetWindowTextA(wnd, "qxdriver DirectInput sample");
  // Keyboard input goes to the window that has the focus, so the window takes it before the
  // devices are switched on.
  SetForegroundWindow(wnd);
  SetFocus(wnd);
  IMouseDevice* mouse = drv.enableDirectMouse(true);
  IKeyboardDevice* keyboard = drv.enableDirectKeyboard(true);
  if (!mouse || !keyboard) {
    std::printf("input demo: DirectInput is not available (mouse %p, keyboard %p)\n", static_cast<void*>(mouse),
                static_cast<void*>(keyboard));
    drv.release();
    return 1;
  }
  mouse->setMessageMode(IMouseDevice::NormalMode);
  mouse->setFrame(CPixelRect(0, 0, Width, Height));
  // Pixel positions times these factors give fractions: the start position of 240, 160 becomes
  // 0.5, 0.5, the values `CInputState` begins with.
  mouse->setFactors(1.f / Width, 1.f / Height);
  mouse->setAxisMode(IMouseDevice::XAxis, IMouseDevice::ClampedAxis);
  mouse->setAxisMode(IMouseDevice::YAxis, IMouseDevice::ClampedAxis);
  mouse->setPosition(Width / 2.f, Height / 2.f);
  std::vector<CGameDeviceInfo> controllers;
  drv.getInputDeviceManager()->listGameDevices(controllers);
  std::printf("input demo: DirectInput mouse and keyboard on; %u game controller(s); repeat %u ms then every %u ms\n",
              unsigned(controllers.size()), unsigned(keyboard->getKeyRepeatDelay()),
              unsigned(keyboard->getKeyRepeatPeriod()));
  std::fflush(stdout);

  CEventServer engine;
  CInputState state;
  for (TEventClassId id : {CMouseMoveEvent::Id, CMouseDownEvent::Id, CMouseUpEvent::Id, CMouseDoubleClickEvent::Id,
                           CMouseWheelEvent::Id, CKeyDownEvent::Id, CKeyUpEvent::Id, CCharEvent::Id})
    engine.addListener(id, &state);
  engine.addEmitter(drv.getEventEmitter());

  {
    // This inner block ends the lives of the texture, materials and quads before the driver is
    // released below.
    CStrongPtr<ITexture> text = new CTextTexture;
    CMaterial flat, lettering;
    flat.setDoubleSided(true);
    // With the depth test always passing, drawing order alone decides what covers what: the panel,
    // then the marks, the cursor and last the text.
    flat.setZFunc(CMaterial::ZAlways);
    lettering = flat;
    lettering.setTexture(0, text);
    lettering.setBlend(true);
    // Where the text texture's alpha is 0 the panel behind shows through unchanged.
    lettering.setBlendFunc(CMaterial::BlendSrcAlpha, CMaterial::BlendInvSrcAlpha);
    CQuads shapes, letters;
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 it
    // gives 512 ms.
    while (!state.Quit && GetTickCount() - start < options.Seconds * 1000u && drv.isWindowAlive()) {
      engine.processEvents();  // the window's messages, then DirectInput's events of the last frame
      drv.clearColorBuffer(CColorRGBA(24, 32, 56, 255));
      drv.clearDepthBuffer(1);
      // A parallel projection with one unit to a pixel. The quads lie at depth 0, midway between
      // the planes at -1 and 1.
      drv.setFrustum(0, float(Width), 0, float(Height), -1, 1, false);
      drv.setupViewMatrix(CMatrix4());
      drv.setupModelMatrix(CMatrix4());
      shapes.clear();
      shapes.add(0, Height - 52.f, float(Width), float(Height), CColorRGBA(40, 52, 90, 255));
      // Fractions become pixels here: a click at X 0.5 gives a square from 235 to 245.
      for (const CMark& m : state.Marks)
        shapes.add(m.X * Width - m.Size, m.Y * Height - m.Size, m.X * Width + m.Size, m.Y * Height + m.Size, m.Color);
      const float cx = state.X * Width, cy = state.Y * Height;
      shapes.add(cx - 9, cy - 1, cx + 10, cy + 1, CColorRGBA(255, 255, 255, 255));
      shapes.add(cx - 1, cy - 9, cx + 1, cy + 10, CColorRGBA(255, 255, 255, 255));
      shapes.render(drv, flat);
      char where[64];
      std::snprintf(where, sizeof where, "cursor %.3f %.3f, %u events", state.X, state.Y, unsigned(state.Events));
      static_cast<CTextTexture*>(text.get())->setLines({"typed: " + state.Typed, state.Last, where});
      letters.clear();
      // The quad has the texture's size and touches the window's top edge. V 0 is at its bottom,
      // matching the bottom-up rows.
      letters.add(0, Height - float(TextHeight), float(TextWidth), float(Height), CColorRGBA(255, 255, 255, 255), 0, 0,
                  1, 1);
      letters.render(drv, lettering);
      // Escape is seen by `processEvents` in this same pass, so its frame is still drawn and saved
      // before the loop ends. Otherwise saving starts 40 ms before the time is up (from 59960 ms
      // for 60 seconds), and each later frame overwrites the file.
      if (!options.Png.empty() && (state.Quit || GetTickCount() - start + 40 >= options.Seconds * 1000u))
        QXHOST::saveFramePng(drv, options.Png);
      drv.swapBuffers();  // polls DirectInput for the next frame
      Sleep(15);
    }
  }
  if (!options.Png.empty()) std::printf("input demo: last frame saved as %s\n", options.Png.c_str());
  drv.enableDirectMouse(false);
  drv.enableDirectKeyboard(false);
  drv.release();
  return 0;
}
