// Makes every picture and sound effect of the game from the drawing code and
// synth settings in this file and tools/art/, and writes them into the folder
// given on the command line ("data" when none is given).
//
//   assetgen [outdir]
//
// The output is the same byte for byte on every run and machine: the files in
// data/ are committed, and a test regenerates them and compares.
//
// Style: a small set of five-tone ramps, light from the upper left, a dark
// outline around every free-standing sprite. The world is drawn dark and tinted
// by light, so everything that does not glow is drawn bright and in strong
// contrast; things that glow are drawn at full brightness by the game and keep
// their own darker tones. Sprites stand on their cell: the bottom 32 rows of a
// picture are the cell it stands on.

// Fused multiply-adds round differently from a multiply and an add; keep them
// out so that a build for a newer processor writes the same bytes.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

#include "tools/art/canvas.inc"
#include "tools/art/glyphs.inc"
#include "tools/art/synth.inc"

#include <map>

// ---------------------------------------------------------------------------
// Palette

static const Rgba kInk = {18, 14, 24, 255}; // the outline of everything

static const Ramp kStone = {{{34, 34, 52, 255}, {68, 70, 96, 255}, {112, 116, 142, 255}, {160, 164, 184, 255}, {212, 214, 226, 255}}};
static const Ramp kFloor = {{{40, 34, 36, 255}, {86, 76, 74, 255}, {134, 122, 112, 255}, {178, 166, 148, 255}, {218, 208, 186, 255}}};
static const Ramp kWood = {{{54, 28, 20, 255}, {106, 60, 34, 255}, {160, 98, 50, 255}, {206, 142, 74, 255}, {240, 190, 112, 255}}};
static const Ramp kIron = {{{30, 32, 42, 255}, {64, 68, 82, 255}, {106, 112, 128, 255}, {160, 166, 180, 255}, {218, 222, 232, 255}}};
static const Ramp kBrass = {{{72, 42, 16, 255}, {134, 86, 28, 255}, {196, 140, 46, 255}, {236, 192, 80, 255}, {255, 238, 156, 255}}};
static const Ramp kTin = {{{36, 56, 74, 255}, {64, 104, 128, 255}, {104, 156, 178, 255}, {164, 208, 222, 255}, {228, 246, 250, 255}}};
static const Ramp kRed = {{{72, 16, 26, 255}, {136, 28, 40, 255}, {196, 52, 52, 255}, {236, 100, 78, 255}, {255, 170, 132, 255}}};
static const Ramp kLava = {{{70, 12, 8, 255}, {156, 34, 10, 255}, {228, 92, 18, 255}, {255, 168, 38, 255}, {255, 240, 150, 255}}};
static const Ramp kBlue = {{{16, 22, 64, 255}, {30, 58, 148, 255}, {58, 118, 222, 255}, {120, 188, 255, 255}, {222, 246, 255, 255}}};
static const Ramp kGreen = {{{10, 46, 30, 255}, {22, 108, 62, 255}, {50, 178, 92, 255}, {122, 234, 142, 255}, {222, 255, 222, 255}}};
static const Ramp kFur = {{{84, 40, 20, 255}, {156, 82, 30, 255}, {224, 132, 50, 255}, {250, 182, 92, 255}, {255, 228, 178, 255}}};
static const Ramp kCream = {{{110, 96, 106, 255}, {162, 150, 160, 255}, {204, 196, 202, 255}, {236, 232, 236, 255}, {255, 255, 255, 255}}};
static const Ramp kPlum = {{{40, 16, 44, 255}, {84, 30, 90, 255}, {134, 52, 138, 255}, {184, 92, 180, 255}, {226, 150, 220, 255}}};

static const Rgba kPitDark = {14, 10, 18, 255};
static const Rgba kGlowWarm = {255, 226, 130, 255};

// ---------------------------------------------------------------------------
// Small helpers

// A smooth wave of period 1 between -1 and 1 (a sine stand-in made of two
// parabolas, so no library function decides the pixels).
static float Wiggle(float t)
{
    t -= std::floor(t);
    return t < 0.5f ? 16.0f * t * (0.5f - t) : -16.0f * (t - 0.5f) * (1.0f - t);
}

// Value noise from 0 to 1 that repeats every `period` pixels in both axes.
static float Noise(float x, float y, int cell, int period, int seed)
{
    int n = period / cell;
    float gx = x / cell, gy = y / cell;
    int ix = (int)std::floor(gx), iy = (int)std::floor(gy);
    float fx = gx - ix, fy = gy - iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) { return Hash(((i % n) + n) % n, ((j % n) + n) % n, seed) / 255.0f; };
    float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// A soft round glow, strongest in the middle: halos around things that shine.
static void Glow(Image& im, float cx, float cy, float r, Rgba c, int alpha)
{
    for (int y = (int)(cy - r) - 1; y <= (int)(cy + r) + 1; y++)
        for (int x = (int)(cx - r) - 1; x <= (int)(cx + r) + 1; x++) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float q = (dx * dx + dy * dy) / (r * r);
            if (q < 1.0f)
                Img_Blend(im, x, y, c, (int)(alpha * (1.0f - q) * (1.0f - q)));
        }
}

// The image turned a quarter turn counter-clockwise (square images).
static Image Img_RotLeft(const Image& src)
{
    Image out = Img_New(src.w, src.h);
    for (int y = 0; y < src.h; y++)
        for (int x = 0; x < src.w; x++)
            out.px[(size_t)y * src.w + x] = Img_Get(src, src.w - 1 - y, x);
    return out;
}

static Image Img_FlipY(const Image& src)
{
    Image out = Img_New(src.w, src.h);
    for (int y = 0; y < src.h; y++)
        for (int x = 0; x < src.w; x++)
            out.px[(size_t)y * src.w + x] = src.px[(size_t)(src.h - 1 - y) * src.w + x];
    return out;
}

// Frames side by side in one strip.
static Image Strip(const std::vector<Image>& frames)
{
    Image out = Img_New(frames[0].w * (int)frames.size(), frames[0].h);
    for (size_t i = 0; i < frames.size(); i++)
        Img_Paste(out, frames[i], (int)i * frames[0].w, 0);
    return out;
}

// An outlined layer pasted over a base (usually a shadow).
static Image Over(Image base, Image fig)
{
    Img_Outline(fig, kInk);
    Img_Paste(base, fig, 0, 0);
    return base;
}

// ---------------------------------------------------------------------------
// Floors and pits (32 by 32, the cell itself)

// One flagstone course: stones 16 wide, the lower row shifted by 8, mortar
// lines at the top and left of every stone so that tiles join seamlessly.
static void FloorStones(Image& im)
{
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            int row = y / 16, sx = (x + (row ? 8 : 0)) % 32, stone = sx / 16 + row * 2;
            int lx = sx % 16, ly = y % 16;
            Rgba c;
            if (lx == 0 || ly == 0)
                c = kFloor.t[0];
            else {
                float v = 0.47f + (Hash(stone, 7, 3) - 128) / 1800.0f;
                v += (Hash(x, y, 11) - 128) / 2600.0f;
                if (lx == 1 || ly == 1)
                    v += 0.3f; // the worn top-left edges catch the light
                if (lx == 15 || ly == 15)
                    v -= 0.26f;
                // A few cracks and pits keep the tile from looking printed.
                if (stone == 2 && lx == 12 - ly / 2 && ly > 8)
                    v -= 0.22f;
                c = Shade(kFloor, v, x, y);
            }
            Img_Put(im, x, y, c);
        }
}

// The raised curb at an open end of a floor run, on the left (side -1) or right.
static void FloorCurb(Image& im, int side)
{
    for (int y = 0; y < 32; y++)
        for (int k = 0; k < 4; k++) {
            int x = side < 0 ? k : 31 - k;
            float v = side < 0 ? (k == 0 ? -1 : k == 1 ? 0.95f : 0.7f) : (k == 0 ? -1 : k == 1 ? 0.22f : 0.45f);
            if (y % 8 == 0 && k > 0)
                v = 0.15f;
            Img_Put(im, x, y, v < 0 ? kInk : Shade(kStone, v, x, y));
        }
}

static Image Floor(int sides)
{
    Image im = Img_New(32, 32);
    FloorStones(im);
    if (sides & 1)
        FloorCurb(im, -1);
    if (sides & 2)
        FloorCurb(im, 1);
    return im;
}

// The stone frame and dark shaft of a pit; the far wall shows at the top.
static Image PitShell()
{
    Image im = Img_New(32, 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            Rgba c = kPitDark;
            bool rim = x < 3 || x > 28 || y < 3 || y > 28;
            if (rim) {
                float v = 0.62f;
                if (y < 1 || x < 1)
                    v = 0.92f;
                if (y > 30 || x > 30)
                    v = 0.3f;
                if ((x + y) % 11 == 0)
                    v -= 0.2f;
                c = Shade(kStone, v, x, y);
            } else if (y < 11) {
                // The far wall: brick courses going down into the dark.
                float v = 0.42f - (y - 3) * 0.045f;
                if ((y - 3) % 4 == 3 || (x + ((y - 3) / 4) * 5) % 10 == 0)
                    v = 0.05f;
                c = Shade(kStone, v, x, y);
            }
            if (!rim && (x == 3 || y == 3))
                c = kInk;
            Img_Put(im, x, y, c);
        }
    return im;
}

static void Spike(Image& im, float cx, float base, float hw, float h)
{
    Img_Tri(im, cx - hw, base, cx, base - h, cx, base, kIron.t[4]);
    Img_Tri(im, cx, base, cx, base - h, cx + hw, base, kIron.t[2]);
    Img_Line(im, (int)cx, (int)(base - h), (int)cx, (int)(base - h) + 1, C(255, 255, 255));
    Img_Line(im, (int)(cx - hw), (int)base, (int)(cx + hw), (int)base, kIron.t[0]);
}

static Image HoleSpiked()
{
    Image im = PitShell();
    const float row1[] = {8.5f, 16.5f, 24.5f}, row2[] = {12.5f, 20.5f};
    for (float x : row1)
        Spike(im, x, 19, 3.5f, 9);
    for (float x : row2)
        Spike(im, x, 27, 3.5f, 10);
    Spike(im, 5.5f, 27, 2.5f, 7);
    Spike(im, 27.5f, 27, 2.5f, 7);
    return im;
}

// A barrel lid seen from straight above: planks, a hoop, the nail heads.
static void BarrelLid(Image& im, float cx, float cy, float rx, float ry)
{
    for (int y = (int)(cy - ry) - 1; y <= (int)(cy + ry) + 1; y++)
        for (int x = (int)(cx - rx) - 1; x <= (int)(cx + rx) + 1; x++) {
            float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
            float q = dx * dx + dy * dy;
            if (q > 1.0f)
                continue;
            Rgba c;
            if (q > 0.72f)
                c = Shade(kIron, 0.75f - 0.45f * (dx + dy) * 0.5f - (q > 0.9f ? 0.3f : 0.0f), x, y);
            else {
                int plank = (int)std::floor((x + 0.5f - cx + rx) / 5.0f);
                float v = 0.66f + (Hash(plank, 1, 5) - 128) / 1200.0f - 0.18f * dy;
                if ((int)(x + 0.5f - cx + rx) % 5 == 0)
                    v = 0.12f;
                c = Shade(kWood, v, x, y);
            }
            Img_Put(im, x, y, c);
        }
}

static Image HoleFilled()
{
    Image im = PitShell();
    Img_Rect(im, 4, 4, 24, 24, C(20, 12, 10));
    BarrelLid(im, 16, 16.5f, 12.5f, 11.5f);
    // Splinters: the barrel went in hard.
    Img_Line(im, 7, 9, 10, 12, kWood.t[4]);
    Img_Line(im, 24, 22, 21, 20, kWood.t[4]);
    return im;
}

static Image LavaFrame(int f)
{
    Image im = Img_New(32, 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            float n = Noise((float)x + f * 4, (float)y, 8, 32, 21) * 0.62f + Noise((float)x, (float)y - f * 4, 4, 32, 22) * 0.38f;
            Rgba c;
            if (n < 0.36f)
                c = Shade(kLava, 0.08f + n * 0.5f, x, y); // cooled crust plates
            else if (n < 0.41f)
                c = kLava.t[1];
            else
                c = Shade(kLava, 0.45f + (n - 0.41f) * 2.2f, x, y);
            Img_Put(im, x, y, c);
        }
    // Bubbles swell and burst: a ring with a hot centre, at other places in each frame.
    const float bub[2][2][3] = {{{9, 22, 2.5f}, {23, 9, 1.5f}}, {{22, 24, 1.5f}, {8, 8, 2.5f}}};
    for (int i = 0; i < 2; i++) {
        const float* b = bub[f][i];
        Img_Ellipse(im, b[0], b[1], b[2] + 1, b[2] + 0.5f, kLava.t[1]);
        Img_Ellipse(im, b[0], b[1], b[2], b[2] - 0.5f, kLava.t[4]);
        Img_Put(im, (int)b[0] - 1, (int)b[1] - 1, C(255, 255, 255));
    }
    return im;
}

// ---------------------------------------------------------------------------
// Walls, rocks, barrels, lamps

// How high a wall stands, in pixels. Levels are mazes of one-cell corridors,
// so a wall must not hide more than the lower part of the cell behind it.
constexpr int kWallHeight = 20;

// A wall block: its stone top lifted by the wall height above its cell, then
// the brick face down to the cell's lower edge. The top rows of the picture
// stay empty. faded: the top thins out toward the back, a wall crumbling into
// the dark.
static Image Column(bool faded)
{
    Image im = Img_New(32, 96);
    const int top = 64 - kWallHeight, front = 96 - kWallHeight;
    for (int y = top; y < 96; y++)
        for (int x = 0; x < 32; x++) {
            float v;
            Rgba c;
            if (y < front) {
                // The capstones: two slabs across, joints staggered so a run
                // of walls reads as one wall top.
                int ty = y - top, half = ty / 16, lx = (x + half * 16) % 32, ly = ty % 16;
                v = 0.8f + (Hash(half, lx / 16, 41) - 128) / 1400.0f + (Hash(x, y, 42) - 128) / 2600.0f;
                if (ly == 0 || lx == 0)
                    v = 0.22f;
                else if (ly == 1 || lx == 1)
                    v += 0.22f;
                else if (ly == 15 || lx == 31)
                    v -= 0.18f;
                c = Shade(kStone, v, x, y);
            } else {
                int fy = y - front;
                int course = fy / 6, bx = (x + (course % 2) * 8) % 16;
                v = 0.4f - fy * 0.008f + (Hash((x + (course % 2) * 8) / 16, course, 43) - 128) / 1500.0f;
                if (fy % 6 == 5 || bx == 15)
                    v = 0.1f;
                else if (fy % 6 == 0 || bx == 0)
                    v += 0.16f;
                if (fy == 0)
                    v = 0.95f; // the lit edge of the capstone
                if (fy > kWallHeight - 3)
                    v = 0.16f; // the foot, where dust and dark gather
                c = Shade(kStone, v, x, y);
            }
            if (faded && y < front) {
                int a = 60 + (y - top) * 195 / 32;
                // Broken stones: gaps along the back edge.
                if (y - top < 6 && Hash(x / 4, 0, 44) < 110)
                    a = 0;
                c.a = (uint8_t)a;
            }
            Img_Put(im, x, y, c);
        }
    return im;
}

static Image Rock()
{
    Image fig = Img_New(32, 48);
    Img_Ball(fig, 16, 32, 13.5f, 12.5f, kStone);
    Img_Ball(fig, 10, 37, 7.5f, 7, kStone, -0.05f);
    Img_Ball(fig, 22, 24, 7, 6, kStone, 0.05f);
    // Cracks.
    Img_Line(fig, 14, 24, 17, 30, kStone.t[0]);
    Img_Line(fig, 17, 30, 16, 35, kStone.t[0]);
    Img_Line(fig, 17, 30, 22, 33, kStone.t[0]);
    Img_Line(fig, 8, 34, 11, 38, kStone.t[1]);
    // Moss on the lit top.
    for (int i = 0; i < 14; i++)
        Img_Put(fig, 12 + Hash(i, 0, 51) % 12, 21 + Hash(i, 1, 51) % 5, (i & 1) ? C(112, 168, 82) : C(70, 120, 58));
    Image base = Img_New(32, 48);
    Img_Shadow(base, 16, 44, 15, 4, 170);
    return Over(base, fig);
}

static Image Barrel()
{
    Image fig = Img_New(32, 48);
    const float cx = 16, rx = 13.5f, capr = 5.5f;
    const int y0 = 14, y1 = 46;
    for (int y = y0; y < y1; y++)
        for (int x = 1; x < 31; x++) {
            float dx = (x + 0.5f - cx) / rx;
            if (dx * dx > 1.0f)
                continue;
            float front = capr * std::sqrt(1.0f - dx * dx); // how far this column's rings sag
            if (y + 0.5f > y1 - capr + front)
                continue;
            float ly = y - front + capr;        // the row on the unrolled stave
            float bulge = 1.0f - std::fabs(ly - (y0 + y1) * 0.5f) / 20.0f;
            float nz = std::sqrt(1.0f - dx * dx);
            float d = dx * kLx + nz * 0.82f;
            float v = 0.16f + 0.74f * (d > 0 ? d : 0) + 0.1f * bulge;
            bool hoop = (ly >= 19 && ly < 22) || (ly >= 38 && ly < 41);
            Rgba c;
            if (hoop)
                c = Shade(kIron, v + 0.05f + (ly < 20 || (ly >= 38 && ly < 39) ? 0.2f : 0), x, y);
            else {
                int stave = (int)std::floor((dx + 1.0f) * 3.5f);
                if (std::fabs((dx + 1.0f) * 3.5f - stave) < 0.09f * (1.0f + std::fabs(dx) * 2))
                    v -= 0.3f;
                v += (Hash(stave, (int)ly / 3, 61) - 128) / 2200.0f;
                c = Shade(kWood, v, x, y);
            }
            Img_Put(fig, x, y, c);
        }
    BarrelLid(fig, cx, (float)y0, rx, capr);
    // The lid sits inside the rim.
    for (int x = 3; x < 29; x++) {
        float dx = (x + 0.5f - cx) / rx;
        int yb = (int)(y0 + capr * std::sqrt(1.0f - dx * dx));
        Img_Put(fig, x, yb, kWood.t[0]);
    }
    Image base = Img_New(32, 48);
    Img_Shadow(base, 16, 44, 15.5f, 4, 170);
    return Over(base, fig);
}

static Image Lamp()
{
    Image fig = Img_New(32, 64);
    // Pedestal on the cell.
    Img_Block(fig, 9, 38, 14, 5, 16, kStone);
    Img_Block(fig, 7, 53, 18, 3, 5, kStone, -0.05f);
    // Iron post.
    for (int y = 17; y < 38; y++) {
        Img_Put(fig, 15, y, kIron.t[3]);
        Img_Put(fig, 16, y, kIron.t[1]);
    }
    // Lantern: a cage of iron bars around the flame, a cap and a ring.
    Img_Rect(fig, 10, 5, 12, 14, C(255, 214, 110));
    Glow(fig, 16, 12.5f, 6, C(255, 255, 230), 255);
    Img_Ellipse(fig, 16, 13, 2.5f, 4, C(255, 255, 255));
    for (int x : {10, 15, 21})
        for (int y = 5; y < 19; y++)
            Img_Put(fig, x, y, x == 10 ? kIron.t[2] : kIron.t[1]);
    Img_Block(fig, 8, 1, 16, 2, 3, kIron, 0.1f);
    Img_Block(fig, 9, 18, 14, 1, 2, kIron, 0.05f);
    Img_Put(fig, 16, 0, kIron.t[3]);
    Image base = Img_New(32, 64);
    Img_Shadow(base, 16, 59, 13, 3.5f, 150);
    Image out = Over(base, fig);
    Glow(out, 16, 12, 16, kGlowWarm, 90);
    return out;
}

// ---------------------------------------------------------------------------
// The player: a little tin robot with a lamp on its antenna

enum Facing { Face_Down, Face_Up, Face_Left, Face_Right };

static Image Robot(int facing)
{
    Image fig = Img_New(32, 64);
    bool side = facing == Face_Left || facing == Face_Right;
    float dir = facing == Face_Left ? -1.0f : 1.0f;
    // Legs and feet.
    if (side) {
        Img_Rect(fig, 12, 50, 3, 7, kIron.t[1]);
        Img_Rect(fig, 17, 50, 3, 6, kIron.t[2]);
        Img_Ball(fig, 13.5f + dir * 1.5f, 57, 3.5f, 2, kIron);
        Img_Ball(fig, 18.5f + dir * 1.5f, 56, 3.5f, 2, kIron, 0.1f);
    } else {
        Img_Rect(fig, 11, 50, 3, 7, kIron.t[2]);
        Img_Rect(fig, 18, 50, 3, 7, kIron.t[1]);
        Img_Ball(fig, 12.5f, 57, 3, 2, kIron);
        Img_Ball(fig, 19.5f, 57, 3, 2, kIron);
    }
    // Arms behind the body when seen from the side.
    if (side)
        Img_Ball(fig, 16 - dir * 1.0f, 45, 2.5f, 5, kIron, 0.05f);
    // Body: a tin drum.
    Img_Cylinder(fig, 16, side ? 6.5f : 8.5f, 38, 51, 2.5f, kTin);
    if (!side) {
        Img_Ball(fig, 6.5f, 45, 2.5f, 5, kIron, 0.1f);
        Img_Ball(fig, 25.5f, 45, 2.5f, 5, kIron);
    }
    if (facing == Face_Down) {
        // The chest light.
        Img_Rect(fig, 14, 42, 4, 4, kRed.t[1]);
        Img_Rect(fig, 15, 43, 2, 2, kRed.t[4]);
        Img_Line(fig, 11, 48, 20, 48, kTin.t[1]);
    } else if (facing == Face_Up) {
        // A brass pack on the back.
        Img_Block(fig, 11, 38, 10, 3, 9, kBrass);
        Img_Line(fig, 13, 44, 18, 44, kBrass.t[0]);
        Img_Line(fig, 13, 46, 18, 46, kBrass.t[0]);
    } else {
        Img_Rect(fig, (int)(16 + dir * 4.5f) - 1, 43, 2, 3, kRed.t[3]);
    }
    // Neck and head.
    Img_Rect(fig, 14, 34, 4, 4, kIron.t[1]);
    Img_Ball(fig, 16, 27, side ? 8.0f : 9.0f, 7.5f, kTin);
    if (facing == Face_Down) {
        Img_Ellipse(fig, 16, 28.5f, 6.5f, 3, C(22, 26, 40));
        Img_Rect(fig, 12, 27, 2, 3, C(255, 236, 140));
        Img_Rect(fig, 18, 27, 2, 3, C(255, 236, 140));
        Img_Put(fig, 12, 27, C(255, 255, 255));
        Img_Put(fig, 18, 27, C(255, 255, 255));
    } else if (facing == Face_Up) {
        Img_Rect(fig, 13, 29, 6, 1, kTin.t[0]);
        Img_Rect(fig, 13, 31, 6, 1, kTin.t[0]);
    } else {
        Img_Ellipse(fig, 16 + dir * 4.5f, 28.5f, 4.0f, 3, C(22, 26, 40));
        Img_Rect(fig, (int)(16 + dir * 5.5f) - 1, 27, 2, 3, C(255, 236, 140));
        Img_Put(fig, (int)(16 + dir * 5.5f) - (dir > 0 ? 0 : 1), 27, C(255, 255, 255));
    }
    if (!side) {
        Img_Ball(fig, 7, 27, 1.8f, 2.5f, kBrass);
        Img_Ball(fig, 25, 27, 1.8f, 2.5f, kBrass);
    } else {
        Img_Ball(fig, 16 - dir * 4.5f, 27, 1.8f, 2.5f, kBrass);
    }
    // Antenna with its lamp.
    Img_Line(fig, 16, 14, 16, 19, kIron.t[3]);
    Img_Line(fig, 17, 15, 17, 19, kIron.t[1]);
    Img_Ball(fig, 16.5f, 11.5f, 3, 3, kBrass, 0.35f);
    Image base = Img_New(32, 64);
    Img_Shadow(base, 16, 58.5f, 10.5f, 3.5f, 160);
    Image out = Over(base, fig);
    Img_Put(out, 15, 10, C(255, 255, 255));
    Glow(out, 16.5f, 11.5f, 7, kGlowWarm, 110);
    return out;
}

static Image RobotBroken()
{
    Image fig = Img_New(32, 64);
    // Torso on its side, the head rolled away, parts all around.
    Img_Ball(fig, 17, 51, 8.5f, 5.5f, kTin);
    Img_Rect(fig, 15, 48, 4, 3, kRed.t[0]);
    Img_Ball(fig, 6.5f, 53, 5.5f, 5, kTin, 0.05f);
    Img_Ellipse(fig, 5.5f, 54.5f, 3.5f, 1.8f, C(22, 26, 40));
    Img_Put(fig, 4, 54, kIron.t[1]);
    Img_Ball(fig, 27, 56, 2.5f, 2, kIron);
    Img_Ball(fig, 24, 45, 2.5f, 2, kIron, 0.1f);
    Img_Rect(fig, 10, 58, 4, 2, kIron.t[2]);
    // The bent antenna and its dark bulb.
    Img_Line(fig, 23, 49, 27, 46, kIron.t[3]);
    Img_Line(fig, 27, 46, 29, 47, kIron.t[3]);
    Img_Ball(fig, 29.5f, 48.5f, 2, 2, kBrass, -0.25f);
    // A loose spring.
    for (int i = 0; i < 4; i++)
        Img_Line(fig, 12 + i * 2, 42 + (i & 1) * 2, 13 + i * 2, 42 + ((i + 1) & 1) * 2, kIron.t[4]);
    // A gear.
    Img_Ellipse(fig, 21, 59.5f, 2.5f, 2, kBrass.t[3]);
    Img_Put(fig, 21, 59, kBrass.t[0]);
    Image base = Img_New(32, 64);
    Img_Shadow(base, 16, 55, 15, 5, 150);
    return Over(base, fig);
}

// ---------------------------------------------------------------------------
// Shooters and arrows

// A low stone block with an iron mouth on the side it shoots from and a brass
// arrow on its top pointing the same way.
static Image Shooter(int facing)
{
    Image fig = Img_New(32, 32);
    Img_Block(fig, 2, 4, 28, 14, 12, kStone, -0.08f);
    // Iron straps over the stone.
    for (int y = 4; y < 30; y++) {
        Img_Put(fig, 4, y, kIron.t[y < 18 ? 3 : 2]);
        Img_Put(fig, 27, y, kIron.t[y < 18 ? 2 : 1]);
    }
    for (int x = 4; x < 28; x++)
        Img_Put(fig, x, 25, kIron.t[1]);
    // The arrow mark on the top face (which is half as tall as it is wide).
    Image mark = Img_New(32, 32);
    const Rgba hi = kBrass.t[4], lo = kBrass.t[2];
    switch (facing) {
    case Face_Up:
        Img_Tri(mark, 16, 5, 9, 11.5f, 23, 11.5f, hi);
        Img_Rect(mark, 13, 11, 6, 5, lo);
        break;
    case Face_Down:
        Img_Tri(mark, 16, 17, 9, 10.5f, 23, 10.5f, lo);
        Img_Rect(mark, 13, 6, 6, 5, hi);
        break;
    case Face_Left:
        Img_Tri(mark, 7, 11, 15, 5.5f, 15, 16.5f, hi);
        Img_Rect(mark, 15, 9, 9, 4, lo);
        break;
    default:
        Img_Tri(mark, 25, 11, 17, 5.5f, 17, 16.5f, lo);
        Img_Rect(mark, 8, 9, 9, 4, hi);
        break;
    }
    Img_Outline(mark, kInk);
    Img_Paste(fig, mark, 0, 0);
    // The mouth: a brass ring round a dark hole, an arrow tip inside.
    switch (facing) {
    case Face_Down:
        Img_Ellipse(fig, 16, 23, 5, 4.5f, kBrass.t[2]);
        Img_Ellipse(fig, 16, 23, 3, 2.8f, kPitDark);
        Img_Tri(fig, 14, 23, 18, 23, 16, 26, kIron.t[4]);
        break;
    case Face_Up:
        Img_Rect(fig, 11, 0, 10, 5, kBrass.t[2]);
        Img_Rect(fig, 13, 1, 6, 4, kPitDark);
        Img_Tri(fig, 14, 4, 18, 4, 16, 0, kIron.t[4]);
        break;
    default: {
        int x0 = facing == Face_Left ? 0 : 26;
        Img_Rect(fig, x0, 14, 6, 12, kBrass.t[2]);
        Img_Rect(fig, x0 + (facing == Face_Left ? 0 : 2), 16, 4, 8, kPitDark);
        float tip = facing == Face_Left ? 0.0f : 32.0f, bx = facing == Face_Left ? 4.0f : 28.0f;
        Img_Tri(fig, bx, 18, bx, 22, tip, 20, kIron.t[4]);
    } break;
    }
    Image base = Img_New(32, 32);
    return Over(base, fig);
}

static Image ArrowRight()
{
    Image fig = Img_New(32, 32);
    // A faint streak behind it shows which way it flies.
    for (int x = 0; x < 8; x++)
        Img_Blend(fig, x, 16, C(255, 255, 255), 20 + x * 12);
    Img_Rect(fig, 8, 15, 16, 2, kWood.t[3]);
    Img_Line(fig, 8, 16, 23, 16, kWood.t[1]);
    Img_Tri(fig, 21, 10.5f, 30.5f, 16, 21, 21.5f, kIron.t[4]);
    Img_Tri(fig, 21, 16, 30.5f, 16, 21, 21.5f, kIron.t[2]);
    Img_Tri(fig, 6, 10, 13, 15, 9, 15, kRed.t[3]);
    Img_Tri(fig, 6, 22, 13, 17, 9, 17, kRed.t[2]);
    Img_Rect(fig, 6, 14, 3, 4, kRed.t[4]);
    Image base = Img_New(32, 32);
    return Over(base, fig);
}

// ---------------------------------------------------------------------------
// Save points, exits, the kitten, fire

// A rune plate set into the floor; brightness 0 at rest, 1 and 2 for the two
// frames of the active pulse.
static Image SavePoint(int lit)
{
    Image im = Img_New(32, 32);
    Img_Shadow(im, 16, 17.5f, 15, 13, 140);
    Img_Ellipse(im, 16, 16.5f, 14, 12.5f, kInk);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            if (InEllipse(x, y, 16, 16, 13, 11.5f)) {
                float dx = (x + 0.5f - 16) / 13, dy = (y + 0.5f - 16) / 11.5f;
                float q = dx * dx + dy * dy;
                float v = q > 0.62f ? 0.7f - 0.35f * (dx + dy) : 0.28f;
                Img_Put(im, x, y, Shade(kStone, v, x, y));
            }
    const Ramp& r = kBlue;
    int base = lit ? 3 : 1;
    // The rune: a diamond with a ring, in the stone.
    Img_Ellipse(im, 16, 16, 8.5f, 7.5f, r.t[base]);
    Img_Ellipse(im, 16, 16, 7, 6, C(20, 22, 40));
    Img_Tri(im, 16, 9, 11, 16, 21, 16, r.t[base + 1 > 4 ? 4 : base + 1]);
    Img_Tri(im, 16, 23, 11, 16, 21, 16, r.t[base]);
    Img_Tri(im, 16, 12, 13.5f, 16, 18.5f, 16, lit ? C(255, 255, 255) : r.t[2]);
    for (int i = 0; i < 4; i++) {
        static const int dot[4][2] = {{4, 16}, {27, 16}, {16, 6}, {16, 26}};
        Img_Put(im, dot[i][0], dot[i][1], r.t[lit ? 4 : 2]);
    }
    if (lit) {
        Glow(im, 16, 16, 15, r.t[3], lit == 2 ? 120 : 70);
        const int sp[2][3][2] = {{{8, 7}, {24, 10}, {20, 25}}, {{11, 24}, {23, 22}, {9, 10}}};
        for (int i = 0; i < 3; i++) {
            int x = sp[lit - 1][i][0], y = sp[lit - 1][i][1];
            Img_Put(im, x, y, C(255, 255, 255));
            Img_Blend(im, x - 1, y, r.t[4], 160);
            Img_Blend(im, x + 1, y, r.t[4], 160);
            Img_Blend(im, x, y - 1, r.t[4], 160);
            Img_Blend(im, x, y + 1, r.t[4], 160);
        }
    }
    return im;
}

// A beam of green light rising from a ring on the floor, chevrons climbing it.
static Image ExitFrame(int f)
{
    Image im = Img_New(32, 64);
    Img_Shadow(im, 16, 50, 15, 10, 120);
    Img_Ellipse(im, 16, 49.5f, 14, 10, kInk);
    Img_Ellipse(im, 16, 49, 13, 9, kGreen.t[1]);
    Img_Ellipse(im, 16, 48.5f, 10.5f, 7, kGreen.t[3]);
    Img_Ellipse(im, 16, 49, 8, 5, kGreen.t[4]);
    for (int y = 0; y < 50; y++)
        for (int x = 5; x < 27; x++) {
            float dx = std::fabs(x + 0.5f - 16) / 11.0f;
            float a = (1.0f - dx * dx) * (0.25f + 0.75f * y / 50.0f);
            Img_Blend(im, x, y, kGreen.t[3], (int)(a * 150));
        }
    for (int k = 0; k < 3; k++) {
        float y = 40 - k * 14 - f * 7;
        for (int t = 0; t < 2; t++) {
            Img_Line(im, 10, (int)y + 5 + t, 16, (int)y + t, kGreen.t[4]);
            Img_Line(im, 16, (int)y + t, 22, (int)y + 5 + t, kGreen.t[4]);
        }
    }
    const int sp[2][3][2] = {{{8, 30}, {24, 16}, {13, 6}}, {{23, 34}, {9, 18}, {19, 4}}};
    for (int i = 0; i < 3; i++)
        Img_Put(im, sp[f][i][0], sp[f][i][1], C(255, 255, 255));
    return im;
}

// The kitten on its cushion, waiting to be found.
static Image Kitten()
{
    Image fig = Img_New(32, 48);
    // Cushion with a tassel.
    Img_Ball(fig, 16, 41, 14, 5.5f, kPlum);
    Img_Line(fig, 4, 41, 27, 41, kPlum.t[1]);
    Img_Put(fig, 29, 43, kBrass.t[4]);
    Img_Put(fig, 29, 44, kBrass.t[3]);
    // Tail curled round the front.
    Img_Ellipse(fig, 22, 38.5f, 6, 2.5f, kFur.t[2]);
    Img_Ellipse(fig, 23, 38, 4, 1.2f, kFur.t[3]);
    // Body.
    Img_Ball(fig, 15.5f, 31, 7.5f, 7.5f, kFur);
    Img_Ball(fig, 15.5f, 34, 4, 4, kCream, 0.1f);
    // Paws.
    Img_Ball(fig, 12.5f, 38, 2.2f, 1.6f, kCream, 0.2f);
    Img_Ball(fig, 18.5f, 38, 2.2f, 1.6f, kCream, 0.2f);
    // Head, ears.
    Img_Tri(fig, 8.5f, 9, 9.5f, 19, 15, 15, kFur.t[2]);
    Img_Tri(fig, 23.5f, 9, 22.5f, 19, 17, 15, kFur.t[1]);
    Img_Tri(fig, 9.5f, 12, 10.5f, 17, 13, 16, C(250, 150, 160));
    Img_Tri(fig, 22.5f, 12, 21.5f, 17, 19, 16, C(220, 120, 140));
    Img_Ball(fig, 16, 20, 8, 6.5f, kFur);
    // Stripes.
    Img_Line(fig, 16, 14, 16, 16, kFur.t[1]);
    Img_Line(fig, 13, 15, 14, 17, kFur.t[1]);
    Img_Line(fig, 19, 15, 18, 17, kFur.t[1]);
    Img_Line(fig, 9, 29, 11, 30, kFur.t[1]);
    Img_Line(fig, 9, 32, 11, 33, kFur.t[1]);
    // Face: big green eyes, muzzle, nose.
    Img_Ball(fig, 16, 23, 4, 2.5f, kCream, 0.15f);
    Img_Rect(fig, 11, 19, 3, 3, C(30, 40, 20));
    Img_Rect(fig, 18, 19, 3, 3, C(30, 40, 20));
    Img_Put(fig, 12, 20, C(120, 230, 90));
    Img_Put(fig, 19, 20, C(120, 230, 90));
    Img_Put(fig, 11, 19, C(255, 255, 255));
    Img_Put(fig, 18, 19, C(255, 255, 255));
    Img_Put(fig, 15, 22, C(240, 110, 130));
    Img_Put(fig, 16, 22, C(240, 110, 130));
    Img_Put(fig, 15, 24, kFur.t[0]);
    Img_Put(fig, 16, 24, kFur.t[0]);
    Image base = Img_New(32, 48);
    Img_Shadow(base, 16, 44, 15, 4, 160);
    Image out = Over(base, fig);
    // A little heart above it.
    Img_Ellipse(out, 13.5f, 3.5f, 2, 2, C(255, 96, 128));
    Img_Ellipse(out, 17.5f, 3.5f, 2, 2, C(255, 96, 128));
    Img_Tri(out, 11.5f, 4, 19.5f, 4, 15.5f, 8.5f, C(255, 96, 128));
    Img_Put(out, 13, 3, C(255, 220, 230));
    return out;
}

static Image FireFrame(int f)
{
    Image im = Img_New(32, 64);
    Img_Shadow(im, 16, 56, 14, 5, 200);
    // Three tongues of flame, each a heat field that narrows upward.
    struct Tongue {
        float cx, top, w, phase;
    };
    const Tongue tongues[3] = {{16, 14, 10.5f, 0.0f}, {9.5f, 30, 6, 0.35f}, {22.5f, 26, 6.5f, 0.7f}};
    const int bottom = 58;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 32; x++) {
            float heat = 0;
            for (const Tongue& t : tongues) {
                float top = t.top + 3.0f * Wiggle(f / 3.0f + t.phase);
                if (y < top || y > bottom)
                    continue;
                float s = (y - top) / (bottom - top); // 0 at the tip, 1 at the base
                float cx = t.cx + 2.2f * Wiggle(y / 22.0f + f / 3.0f + t.phase) * (1.0f - s);
                float w = t.w * std::sqrt(s) * (s > 0.85f ? 1.0f - (s - 0.85f) * 2.5f : 1.0f);
                float dx = std::fabs(x + 0.5f - cx);
                if (dx < w)
                    heat = std::max(heat, (1.0f - dx / w) * (0.45f + 0.55f * s));
            }
            if (heat <= 0)
                continue;
            heat += (Hash(x, y + f * 64, 71) - 128) / 2400.0f;
            if (heat <= 0.04f)
                continue;
            Rgba c = heat < 0.16f ? kLava.t[1] : heat < 0.34f ? kLava.t[2] : heat < 0.55f ? kLava.t[3] : kLava.t[4];
            if (heat > 0.72f)
                c = C(255, 255, 230);
            Img_Put(im, x, y, c);
        }
    // Embers drifting up.
    const int em[3][3][2] = {{{12, 8}, {21, 12}, {17, 3}}, {{13, 4}, {22, 7}, {9, 14}}, {{20, 2}, {10, 9}, {24, 16}}};
    for (int i = 0; i < 3; i++) {
        Img_Put(im, em[f][i][0], em[f][i][1], kLava.t[4]);
        Img_Blend(im, em[f][i][0], em[f][i][1] + 1, kLava.t[3], 140);
    }
    return im;
}

// ---------------------------------------------------------------------------
// The title and end pictures: a lit scene built from the sprites above

struct SceneLight {
    float x, y, r, k; // position, reach and strength as the game's lights
};

// Pastes src at (x, y), darkened by the lights around each pixel unless it
// glows by itself, the way the game tints its world.
static void PasteLit(Image& dst, const Image& src, int x, int y, const std::vector<SceneLight>& lights, bool glows)
{
    for (int j = 0; j < src.h; j++)
        for (int i = 0; i < src.w; i++) {
            Rgba c = src.px[(size_t)j * src.w + i];
            if (!c.a)
                continue;
            if (!glows) {
                float l = 0.04f;
                for (const SceneLight& L : lights) {
                    float dx = x + i - L.x, dy = y + j - L.y, q = (dx * dx + dy * dy) / (L.r * L.r);
                    if (q < 1)
                        l += L.k * (1 - q);
                }
                if (l > 1)
                    l = 1;
                c.r = (uint8_t)(c.r * l);
                c.g = (uint8_t)(c.g * l);
                c.b = (uint8_t)(c.b * l);
            }
            Img_Blend(dst, x + i, y + j, c);
        }
}

// Big bevelled capitals centred on cx with their top at y, each dot s pixels
// wide and t pixels tall.
static void Lettering(Image& im, const char* text, int cx, int y, int s, int t, const Ramp& r)
{
    int n = (int)strlen(text), w = 0;
    for (int i = 0; i < n; i++)
        w += text[i] == ' ' ? 3 * s : 6 * s;
    w -= s;
    int x0 = cx - w / 2;
    Image ink = Img_New(im.w, im.h);
    int x = x0;
    for (int i = 0; i < n; i++) {
        const Glyph* g = Glyph_Find(text[i]);
        if (!g) {
            x += 3 * s;
            continue;
        }
        for (int gy = 0; gy < 7; gy++)
            for (int gx = 0; gx < 5; gx++) {
                if (g->rows[gy][gx] != '#')
                    continue;
                for (int py = 0; py < t; py++)
                    for (int px = 0; px < s; px++) {
                        int X = x + gx * s + px, Y = y + gy * t + py;
                        float v = 0.95f - 0.6f * (float)(gy * t + py) / (7 * t);
                        if (px == 0 && (gx == 0 || g->rows[gy][gx - 1] != '#'))
                            v += 0.2f;
                        if (py == t - 1 && (gy == 6 || g->rows[gy + 1][gx] != '#'))
                            v -= 0.35f;
                        Img_Put(ink, X, Y, Shade(r, v, X, Y));
                    }
            }
        x += 6 * s;
    }
    Image shadow = Img_New(im.w, im.h);
    for (int j = 0; j < im.h; j++)
        for (int i = 0; i < im.w; i++)
            if (Img_Get(ink, i - 3, j - 3).a)
                Img_Put(shadow, i, j, C(0, 0, 0, 200));
    Img_Paste(im, shadow, 0, 0);
    Img_Outline(ink, kInk);
    Img_Paste(im, ink, 0, 0);
}

using Sprites = std::map<std::string, Image>;

struct Cast {
    char sym;
    const char* sprite;
    int ox, oy;    // the game's drawing offset for it
    float reach;   // light it sheds (0: none; it is then lit by the others)
    float k;
};

// The map symbols of the levels, with what each shows.
static const Cast kCast[] = {
    {'#', "column", -16, -80, 0, 0},        {'m', "column_faded", -16, -80, 0, 0},
    {'l', "lamp", -16, -48, 150, 0.7f},     {'B', "barrel", -16, -32, 0, 0},
    {'|', "hole_spiked", -16, -16, 0, 0},   {'L', "hole_lava", -16, -16, 110, 0.6f},
    {'S', "save_point_active", -16, -16, 90, 0.4f}, {'E', "exit_point", -16, -48, 140, 0.5f},
    {'F', "end_point", -16, -32, 130, 0.5f}, {'P', "player_right", -16, -48, 96, 0.6f},
    {'>', "arrowshooter_right", -16, -16, 0, 0}, {'r', "rock", -16, -32, 0, 0},
    {'a', "arrow_right", -16, -16, 50, 0.3f}, {'f', "fire", -16, -48, 96, 0.6f},
};

static const Cast* CastOf(char c)
{
    for (const Cast& k : kCast)
        if (k.sym == c)
            return &k;
    return nullptr;
}

static bool IsGround(char c)
{
    return c != ' ' && c != '|' && c != 'L';
}

// A little level drawn as the game draws it: floor tiles chosen from the
// neighbours, then row by row the things on them, each pixel lit by the
// things that shine (which are drawn at full light themselves).
static void DrawMap(Image& im, const Sprites& s, const std::vector<std::string>& rows, int ox, int oy)
{
    std::vector<SceneLight> L;
    for (size_t j = 0; j < rows.size(); j++)
        for (size_t i = 0; i < rows[j].size(); i++)
            if (const Cast* k = CastOf(rows[j][i]))
                if (k->reach > 0)
                    L.push_back({ox + 32.0f * i + 16, oy + 32.0f * j + 16, k->reach, k->k});
    for (size_t j = 0; j < rows.size(); j++)
        for (size_t i = 0; i < rows[j].size(); i++) {
            const std::string& r = rows[j];
            if (!IsGround(r[i]))
                continue;
            bool left = i > 0 && IsGround(r[i - 1]), right = i + 1 < r.size() && IsGround(r[i + 1]);
            const char* name = left && right ? "floor" : right ? "floor_left" : left ? "floor_right" : "floor_center";
            PasteLit(im, s.at(name), ox + 32 * (int)i, oy + 32 * (int)j, L, false);
        }
    for (int pass = 0; pass < 2; pass++)
        for (size_t j = 0; j < rows.size(); j++)
            for (size_t i = 0; i < rows[j].size(); i++) {
                const Cast* k = CastOf(rows[j][i]);
                if (!k)
                    continue;
                bool ground = k->oy == -16 && k->sym != '>' && k->sym != 'a';
                if (ground != (pass == 0))
                    continue;
                const Image& src = s.at(k->sprite);
                int frames = src.w / 32;
                Image fr = frames > 1 ? Img_Crop(src, 0, 0, 32, src.h) : src;
                PasteLit(im, fr, ox + 32 * (int)i + 16 + k->ox, oy + 32 * (int)j + 16 + k->oy, L, k->reach > 0);
            }
}

// Darkens toward the edges of the picture so the scene fades into the dark.
static void Vignette(Image& im, float cy, float strength)
{
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++) {
            float dx = (x - im.w / 2.0f) / (im.w / 2.0f), dy = (y - cy) / (y < cy ? cy : im.h - cy);
            float k = 1.0f - strength * (dx * dx + dy * dy);
            if (k < 0)
                k = 0;
            Rgba& c = im.px[(size_t)y * im.w + x];
            c.r = (uint8_t)(c.r * k);
            c.g = (uint8_t)(c.g * k);
            c.b = (uint8_t)(c.b * k);
        }
}

static void Heart(Image& im, float x, float y, float k, Rgba c)
{
    Img_Ellipse(im, x - k, y, k + 0.5f, k + 0.5f, c);
    Img_Ellipse(im, x + k, y, k + 0.5f, k + 0.5f, c);
    Img_Tri(im, x - 2 * k - 0.5f, y + 0.5f, x + 2 * k + 0.5f, y + 0.5f, x, y + 2.5f * k, c);
}

static Image Logo(const Sprites& s)
{
    Image im = Img_New(300, 180);
    Img_Rect(im, 0, 0, 300, 180, C(0, 0, 0));
    DrawMap(im, s, {"#########", "#l.B|..L#", "#>...a.P#", "#r......#"}, 6, 50);
    Vignette(im, 100, 0.75f);
    for (int i = 0; i < 5; i++)
        Glow(im, 54.0f + i * 48, 26, 36, kGlowWarm, 30);
    Lettering(im, "DARK ROOMS", 150, 8, 4, 5, kBrass);
    return im;
}

static Image EndPicture(const Sprites& s)
{
    Image im = Img_New(300, 180);
    Img_Rect(im, 0, 0, 300, 180, C(0, 0, 0));
    DrawMap(im, s, {"#########", "#l.....l#", "#...PF..#", "#.......#"}, 6, 50);
    Vignette(im, 100, 0.75f);
    const Rgba pink = C(255, 96, 128);
    Heart(im, 150, 88, 3, pink);
    Heart(im, 140, 74, 2, pink);
    Heart(im, 160, 62, 1.5f, pink);
    for (int i = 0; i < 4; i++)
        Glow(im, 80.0f + i * 46, 28, 36, kGlowWarm, 30);
    Lettering(im, "THE END", 150, 12, 4, 5, kBrass);
    return im;
}

// ---------------------------------------------------------------------------
// Sound effects: one setting per event

static std::vector<Effect> Effects()
{
    std::vector<Effect> fx;
    {   // An arrow strikes wood or stone: a short knock with a splintery edge.
        Voice knock;
        knock.wave = Wave_Square;
        knock.freq = 560;
        knock.slide = -7;
        knock.duty = 0.35;
        knock.sustain = 0.02;
        knock.punch = 0.6;
        knock.decay = 0.13;
        Voice crack;
        crack.wave = Wave_Noise;
        crack.freq = 5200;
        crack.slide = -4;
        crack.sustain = 0.012;
        crack.decay = 0.07;
        crack.lowpass = 0.6;
        crack.gain = 0.7;
        fx.push_back({"Hit_Hurt10.wav", 1001, 10000, {knock, crack}});
    }
    {   // The exit: a bright rising fanfare of four notes.
        Voice lead;
        lead.wave = Wave_Square;
        lead.freq = 392;
        lead.duty = 0.5;
        lead.dutyslide = -0.4;
        lead.arp[0] = {0.09, 1.26};
        lead.arp[1] = {0.18, 1.19};
        lead.arp[2] = {0.27, 1.335};
        lead.sustain = 0.40;
        lead.decay = 0.28;
        lead.vibdepth = 0.008;
        lead.vibrate = 7;
        lead.lowpass = 0.5;
        Voice shine = lead;
        shine.wave = Wave_Sine;
        shine.freq = 784;
        shine.gain = 0.55;
        shine.lowpass = 1;
        fx.push_back({"Powerup10.wav", 1002, 11000, {lead, shine}});
    }
    {   // A save point wakes: a quick upward chime.
        Voice chime;
        chime.wave = Wave_Sine;
        chime.freq = 660;
        chime.slide = 1.2;
        chime.arp[0] = {0.07, 1.5};
        chime.sustain = 0.12;
        chime.punch = 0.3;
        chime.decay = 0.26;
        chime.vibdepth = 0.015;
        chime.vibrate = 11;
        Voice edge = chime;
        edge.wave = Wave_Square;
        edge.duty = 0.25;
        edge.gain = 0.35;
        edge.lowpass = 0.35;
        fx.push_back({"Powerup30.wav", 1003, 10000, {chime, edge}});
    }
    {   // A shooter fires: the twang of a released string and a short hiss.
        Voice twang;
        twang.wave = Wave_Saw;
        twang.freq = 1250;
        twang.slide = -7;
        twang.accel = 12;
        twang.sustain = 0.03;
        twang.punch = 0.4;
        twang.decay = 0.16;
        twang.lowpass = 0.45;
        Voice hiss;
        hiss.wave = Wave_Noise;
        hiss.freq = 9000;
        hiss.slide = -3;
        hiss.attack = 0.005;
        hiss.sustain = 0.02;
        hiss.decay = 0.1;
        hiss.highpass = 0.3;
        hiss.gain = 0.5;
        fx.push_back({"Laser_Shoot2.wav", 1004, 9000, {twang, hiss}});
    }
    {   // Burning or breaking: a falling roar of noise over a low rumble.
        Voice roar;
        roar.wave = Wave_Noise;
        roar.freq = 2400;
        roar.slide = -1.6;
        roar.sustain = 0.08;
        roar.punch = 0.9;
        roar.decay = 0.62;
        roar.lowpass = 0.35;
        Voice rumble;
        rumble.wave = Wave_Square;
        rumble.freq = 110;
        rumble.slide = -1.5;
        rumble.sustain = 0.06;
        rumble.decay = 0.42;
        rumble.lowpass = 0.2;
        rumble.gain = 0.6;
        Voice crackle;
        crackle.wave = Wave_Noise;
        crackle.freq = 11000;
        crackle.sustain = 0.05;
        crackle.decay = 0.35;
        crackle.highpass = 0.4;
        crackle.gain = 0.35;
        fx.push_back({"Explosion2.wav", 1005, 12000, {roar, rumble, crackle}});
    }
    {   // A barrel drops into a pit: a heavy wooden thud and crunch.
        Voice thud;
        thud.wave = Wave_Square;
        thud.freq = 170;
        thud.slide = -3.5;
        thud.sustain = 0.04;
        thud.punch = 0.7;
        thud.decay = 0.26;
        thud.lowpass = 0.3;
        Voice crunch;
        crunch.wave = Wave_Noise;
        crunch.freq = 1600;
        crunch.slide = -2.5;
        crunch.delay = 0.015;
        crunch.sustain = 0.03;
        crunch.decay = 0.2;
        crunch.lowpass = 0.5;
        crunch.gain = 0.8;
        fx.push_back({"Hit_Hurt16.wav", 1006, 11000, {thud, crunch}});
    }
    {   // A barrel scrapes over stone; it repeats every quarter second while
        // the barrel slides, so it is soft and fades in and out.
        Voice grind;
        grind.wave = Wave_Noise;
        grind.freq = 900;
        grind.vibdepth = 0.5;
        grind.vibrate = 28;
        grind.attack = 0.03;
        grind.sustain = 0.12;
        grind.decay = 0.11;
        grind.lowpass = 0.25;
        grind.highpass = 0.05;
        Voice rasp = grind;
        rasp.freq = 3000;
        rasp.vibrate = 17;
        rasp.lowpass = 0.7;
        rasp.gain = 0.3;
        fx.push_back({"Explosion16.wav", 1007, 6000, {grind, rasp}});
    }
    return fx;
}

// ---------------------------------------------------------------------------

static Sprites MakeSprites()
{
    Sprites s;
    s["barrel"] = Barrel();
    s["barrel2"] = HoleFilled();
    s["floor"] = Floor(0);
    s["floor_left"] = Floor(1);
    s["floor_right"] = Floor(2);
    s["floor_center"] = Floor(3);
    s["column"] = Column(false);
    s["column_faded"] = Column(true);
    s["rock"] = Rock();
    s["lamp"] = Lamp();
    s["hole_spiked"] = HoleSpiked();
    s["hole_lava"] = Strip({LavaFrame(0), LavaFrame(1)});
    s["player_up"] = Robot(Face_Up);
    s["player_down"] = Robot(Face_Down);
    s["player_left"] = Robot(Face_Left);
    s["player_right"] = Robot(Face_Right);
    s["save_point"] = SavePoint(0);
    s["save_point_active"] = Strip({SavePoint(1), SavePoint(2)});
    s["exit_point"] = Strip({ExitFrame(0), ExitFrame(1)});
    s["end_point"] = Kitten();
    s["arrowshooter_up"] = Shooter(Face_Up);
    s["arrowshooter_down"] = Shooter(Face_Down);
    s["arrowshooter_left"] = Shooter(Face_Left);
    s["arrowshooter_right"] = Shooter(Face_Right);
    Image right = ArrowRight();
    Image up = Img_RotLeft(right);
    s["arrow_right"] = right;
    s["arrow_left"] = Img_FlipX(right);
    s["arrow_up"] = up;
    s["arrow_down"] = Img_FlipY(up);
    s["fire"] = Strip({FireFrame(0), FireFrame(1), FireFrame(2)});
    s["player_broken"] = RobotBroken();
    return s;
}

int main(int argc, char** argv)
{
    std::string dir = argc > 1 ? argv[1] : "data";
    Sprites s = MakeSprites();
    s["logo"] = Logo(s);
    s["end"] = EndPicture(s);
    int bad = 0;
    for (const auto& kv : s)
        bad += !File_Write(dir + "/" + kv.first + ".bmp", Bmp_Encode(kv.second, 32));
    for (const Effect& fx : Effects())
        bad += !File_Write(dir + "/" + fx.file, Wav_Encode(Syn_Render(fx)));
    return bad ? 1 : 0;
}
