// Makes every picture and sound effect of the game from the drawing code and
// synth settings in tools/art/, and writes them into the folder given on the
// command line ("data" when none is given).
//
//   assetgen [outdir]
//   assetgen -icons outdir    the menu icons, icon_16.png to icon_256.png and icon.svg
//   assetgen -icons outdir N...   the icon at the sizes given (the web page's: 192 512)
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
//
// Depends on: the art code in tools/art/ and the C and C++ libraries; no layer
// of the game.

#include "tools/art/canvas.inc"
#include "tools/art/glyphs.inc"
#include "tools/art/synth.inc"

#include <map>

#include "tools/art/sprites.inc"
#include "tools/art/pictures.inc"
#include "tools/art/effects.inc"
#include "tools/art/icon.inc"

// ---------------------------------------------------------------------------

static Sprites MakeSprites() {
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

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "-icons") {
    std::vector<int> sizes;
    for (int i = 3; i < argc; i++) {
      int n = atoi(argv[i]);
      if (n < 16 || n > 1024) {
        printf("assetgen: icon size %s is not from 16 to 1024\n", argv[i]);
        return 1;
      }
      sizes.push_back(n);
    }
    Image icon = Icon(MakeSprites());
    bool ok = Icon_WritePngs(icon, argv[2], sizes);
    // The menu's set has its scalable picture too.
    if (sizes.empty()) ok = Icon_WriteSvg(icon, std::string(argv[2]) + "/icon.svg") && ok;
    return ok ? 0 : 1;
  }
  std::string dir = argc > 1 ? argv[1] : "data";
  Sprites s = MakeSprites();
  s["logo"] = Logo(s);
  s["end"] = EndPicture(s);
  s["icon"] = Icon(s);
  int bad = 0;
  for (const auto& kv : s)
    bad += !File_Write(dir + "/" + kv.first + ".bmp", Bmp_Encode(kv.second, 32));
  for (const Effect& fx : Effects())
    bad += !File_Write(dir + "/" + fx.file, Wav_Encode(Syn_Render(fx)));
  return bad ? 1 : 0;
}
