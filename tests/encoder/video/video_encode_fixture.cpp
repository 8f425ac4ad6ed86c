/*
 * Turns BGRA pixels into padded encoder planes, compresses them frame by frame and checks the
 * result against a real decode. ClipEncoder carries the state: each Encode updates the models,
 * compresses, wraps the plane bits as a video packet, decodes that into one of two frame sets with
 * the other as reference, then compares with the encoder's own reference planes. Frames must
 * therefore go through one ClipEncoder in order, since both sides predict from the frame before.
 * The remaining functions make or load the pixel clips that feed this path.
 */
#include "tests/encoder/video/video_encode_fixture.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "codec/video/open_flags.h"
#include "encoder/video/motion_search.h"

namespace {

// Signed division truncating toward zero, as the conversion's formula says.
int32_t Div4096(int32_t v) { return v / 4096; }

// Fills the columns right of the picture first and the rows below it second, so the copied last
// row already carries its padding and the corner is filled too. Width and height must be at least
// 1, because the last real column and row are the source.
void PadPlane(std::vector<uint8_t>* plane, uint32_t stride, uint32_t rows, uint32_t width,
              uint32_t height) {
  uint8_t* p = plane->data();
  for (uint32_t y = 0; y < height; y++)
    for (uint32_t x = width; x < stride; x++) p[(size_t)y * stride + x] = p[(size_t)y * stride + width - 1];
  for (uint32_t y = height; y < rows; y++)
    memcpy(p + (size_t)y * stride, p + (size_t)(height - 1) * stride, stride);
}

// The context is the ClipEncoder that its constructor registered. The returned answer goes back to
// the encoder, so a test sets it to steer what the callback replies.
uint32_t EncoderProgress(void* context, const char* text) {
  ClipEncoder* c = (ClipEncoder*)context;
  if (c->recordProgress) c->progress.push_back(text);
  return c->answer;
}

}  // namespace

EncoderFrame ConvertBgra(const uint8_t* pixels, size_t pitch, uint32_t width, uint32_t height,
                         const VideoGeometry& g) {
  EncoderFrame f;
  uint32_t pw = g.codedWidth, ph = g.codedHeight, cw = g.chromaWidth, ch = g.chromaHeight;
  f.plane[PlaneY].assign((size_t)pw * ph, 0);
  f.plane[PlaneAlpha].assign((size_t)pw * ph, 0);
  f.plane[PlaneCr].assign((size_t)cw * ch, 0);
  f.plane[PlaneCb].assign((size_t)cw * ch, 0);
  for (uint32_t y = 0; y < height; y++)
    for (uint32_t x = 0; x < width; x++) {
      const uint8_t* p = pixels + y * pitch + 4 * x;
      // The weights add up to 879, so white gives 879 * 255 >> 10 = 218, plus 16 = 234, and black
      // gives 16. The sum stays inside a byte without clamping.
      f.plane[PlaneY][(size_t)y * pw + x] = (uint8_t)(((100 * p[0] + 516 * p[1] + 263 * p[2]) >> 10) + 16);
      f.plane[PlaneAlpha][(size_t)y * pw + x] = p[3];
    }
  uint32_t halfW = (width + 1) / 2, halfH = (height + 1) / 2;
  for (uint32_t j = 0; j < halfH; j++)
    for (uint32_t i = 0; i < halfW; i++) {
      int32_t r = 0, gr = 0, b = 0;
      for (uint32_t dy = 0; dy < 2; dy++)
        for (uint32_t dx = 0; dx < 2; dx++) {
          // At an odd edge the last column or row is taken twice, so the sum has four samples in
          // every case. With width 5 and i = 2 the columns are 4 and 4.
          uint32_t x = 2 * i + dx < width ? 2 * i + dx : width - 1;
          uint32_t y = 2 * j + dy < height ? 2 * j + dy : height - 1;
          const uint8_t* p = pixels + y * pitch + 4 * x;
          b += p[0];
          gr += p[1];
          r += p[2];
        }
      // The three weights cancel (450 - 377 - 73 = 0), so grey lands on 128. Pure red sums to
      // 1020, and 450 * 1020 / 4096 = 112 gives 240; its complement, cyan, gives -112 and 16,
      // where an arithmetic shift would have given -113.
      f.plane[PlaneCr][(size_t)j * cw + i] = (uint8_t)(Div4096(450 * r - 377 * gr - 73 * b) + 128);
      f.plane[PlaneCb][(size_t)j * cw + i] = (uint8_t)(Div4096(450 * b - 298 * gr - 152 * r) + 128);
    }
  PadPlane(&f.plane[PlaneY], pw, ph, width, height);
  PadPlane(&f.plane[PlaneAlpha], pw, ph, width, height);
  PadPlane(&f.plane[PlaneCr], cw, ch, halfW, halfH);
  PadPlane(&f.plane[PlaneCb], cw, ch, halfW, halfH);
  return f;
}

EncoderFrame RandomFrame(FixtureRng& rng, const VideoGeometry& g) {
  EncoderFrame f;
  for (uint32_t p = 0; p < kEncoderPlanes; p++) {
    f.plane[p].resize((size_t)EncoderPlaneWidth(g, p) * EncoderPlaneHeight(g, p));
    for (auto& v : f.plane[p]) v = (uint8_t)rng.Next();
  }
  return f;
}

// Returns the geometry by value so that the constructor can fill g in its initialiser list; g is
// declared before decoder, which is built from it.
static VideoGeometry GeometryOf(uint32_t width, uint32_t height) {
  VideoGeometry g = {};
  VideoGeometryFor(width, height, &g);
  return g;
}

ClipEncoder::ClipEncoder(uint32_t width, uint32_t height, uint32_t movieFlags)
    : g(GeometryOf(width, height)), flags(movieFlags), decoder(g) {
  // The 32 extra bytes leave room to move the start up to a 32-byte boundary. The fill is not
  // zero, so memory the encoder has not written does not look cleared.
  buffers.assign((size_t)VideoEncoderBufferBytes(g) + 32, 0xA5);
  // An address with low bits 8 moves up by 24; one already aligned gives 32 & 31 = 0 and stays.
  uint8_t* aligned = buffers.data() + ((32 - ((uintptr_t)buffers.data() & 31)) & 31);
  VideoEncoderStateInit(&state, g, movieFlags, aligned);
  state.progress = EncoderProgress;
  // The state keeps the address of this object, which is one reason it must not be copied.
  state.progressContext = this;
}

bool ClipEncoder::Encode(const EncoderFrame& frame, uint32_t budget, bool keyframe,
                         EncodedFrame* out) {
  // This happens before compression can fail, so a failed call has still updated the models.
  for (uint32_t p = 0; p < kEncoderPlanes; p++) UpdatePlaneModel(&state.model[p]);
  out->matches = false;
  out->mismatch.clear();
  // On failure the frame count, the newest set and out->video keep their earlier values, while
  // matches is already false.
  if (!CompressFramePlanes(&state, frame.View(), budget, keyframe, 0, &out->result)) return false;
  frames++;
  bool grey = (flags & FileGrey) != 0, alpha = (flags & FileAlpha) != 0;
  auto bits = [&](uint32_t p) {
    return std::vector<uint8_t>(state.output[p], state.output[p] + out->result.bytes[p]);
  };
  std::vector<uint8_t> a = bits(PlaneAlpha), y = bits(PlaneY), cr = bits(PlaneCr), cb = bits(PlaneCb);
  out->video = FixtureVideo('i', alpha ? &a : nullptr, y, grey ? nullptr : &cr, grey ? nullptr : &cb);
  uint32_t openFlags = OpenAlpha | (grey ? (uint32_t)OpenGrey : 0);
  // The older set receives the new frame and the newest one serves as its reference, so the
  // reference is not overwritten while it is being read.
  const FrameSet& dst = decoder.set[1 - newest];
  bool decoded = DecodeFramePlanes(out->video.data(), out->video.data() + out->video.size(), dst,
                                   decoder.set[newest], g, &decoder.map, decoder.bundles,
                                   openFlags, flags);
  // The sets swap even when decoding failed, so the next frame then predicts from the damaged one.
  newest = 1 - newest;
  out->matches = decoded;
  if (!decoded) out->mismatch = "the decoder found the frame damaged";
  for (uint32_t p = 0; p < kEncoderPlanes && out->matches; p++) {
    if (!EncoderPlanePresent(flags, p)) continue;
    // Only planes that the movie flags say are present are compared. The first differing pixel
    // ends the search, and the call still returns true: a mismatch is reported through matches,
    // not as a compression failure.
    std::vector<uint8_t> got = Decoded(p);
    uint32_t w = EncoderPlaneWidth(g, p), h = EncoderPlaneHeight(g, p);
    const uint8_t* want = VideoEncoderReference(&state, p);
    for (uint32_t row = 0; row < h; row++)
      for (uint32_t x = 0; x < w; x++)
        if (got[(size_t)row * w + x] != want[(size_t)row * w + x]) {
          char text[160];
          snprintf(text, sizeof text, "frame %u plane %u differs first at (%u, %u): decoder %u, encoder %u",
                   frames, p, x, row, got[(size_t)row * w + x], want[(size_t)row * w + x]);
          out->mismatch = text;
          out->matches = false;
          return true;
        }
  }
  return true;
}

std::vector<uint8_t> ClipEncoder::Decoded(uint32_t p) const {
  const FrameSet& set = decoder.set[newest];
  uint32_t w = EncoderPlaneWidth(g, p), h = EncoderPlaneHeight(g, p);
  const uint8_t* base = p == PlaneY ? set.luma : p == PlaneCr ? set.chroma[0]
                        : p == PlaneCb ? set.chroma[1] : set.alpha;
  // The decoder's rows may be further apart than the plane is wide, so rows are copied one at a
  // time into a tightly packed result.
  size_t pitch = p == PlaneY || p == PlaneAlpha ? g.lumaWidth : g.chromaWidth;
  std::vector<uint8_t> out((size_t)w * h);
  for (uint32_t y = 0; y < h; y++) memcpy(out.data() + (size_t)y * w, base + y * pitch, w);
  return out;
}

bool ReadPpm(const char* name, Photo* p) {
  FILE* f = fopen(name, "rb");
  if (!f) return false;
  int maxValue = 0;
  // fgetc takes the single whitespace byte after the maximum value; the pixel bytes start right
  // behind it. A header with a comment line does not fit the pattern and is refused.
  bool ok = fscanf(f, "P6 %u %u %d", &p->width, &p->height, &maxValue) == 3 && maxValue == 255 &&
            fgetc(f) != EOF;
  if (ok) {
    p->rgb.resize((size_t)p->width * p->height * 3);
    ok = fread(p->rgb.data(), 1, p->rgb.size(), f) == p->rgb.size();
  }
  fclose(f);
  return ok;
}

BgraClip PhotoClip(const Photo& p, uint32_t width, uint32_t height, uint32_t frames, double x0,
                   double y0, double dx, double dy, double zoomPerFrame) {
  BgraClip clip;
  clip.width = width;
  clip.height = height;
  double scale = 1.0;
  for (uint32_t k = 0; k < frames; k++) {
    std::vector<uint8_t> f((size_t)width * height * 4);
    double ox = x0 + dx * k, oy = y0 + dy * k;
    for (uint32_t y = 0; y < height; y++)
      for (uint32_t x = 0; x < width; x++) {
        // Zoom works about the centre of the view: for width 100 and scale 2, x = 0 samples at ox
        // + (0 - 50) / 2 + 50 = ox + 25.
        double sx = ox + (x - width / 2.0) / scale + width / 2.0;
        double sy = oy + (y - height / 2.0) / scale + height / 2.0;
        // Stopping just short of the last pixel keeps the right and lower neighbours inside the
        // photograph: width 640 gives at most 638.999, so pixels 638 and 639 are read. The
        // photograph needs at least two pixels each way.
        sx = sx < 0 ? 0 : sx > p.width - 1.001 ? p.width - 1.001 : sx;
        sy = sy < 0 ? 0 : sy > p.height - 1.001 ? p.height - 1.001 : sy;
        uint32_t ix = (uint32_t)sx, iy = (uint32_t)sy;
        double fx = sx - ix, fy = sy - iy;
        uint8_t* out = &f[((size_t)y * width + x) * 4];
        for (int c = 0; c < 3; c++) {
          const uint8_t* s = &p.rgb[((size_t)iy * p.width + ix) * 3 + c];
          size_t row = (size_t)p.width * 3;
          double v = (s[0] * (1 - fx) + s[3] * fx) * (1 - fy) + (s[row] * (1 - fx) + s[row + 3] * fx) * fy;
          out[2 - c] = (uint8_t)(v + 0.5);  // RGB to BGR
        }
        out[3] = (uint8_t)(x * 255 / (width > 1 ? width - 1 : 1));  // a ramp of alpha
      }
    clip.frames.push_back(std::move(f));
    // Scaling after the frame is stored leaves frame 0 at scale 1 and gives frame k the factor to
    // the power k.
    scale *= zoomPerFrame;
  }
  return clip;
}

BgraClip CartoonClip(uint32_t width, uint32_t height, uint32_t frames, uint64_t seed) {
  FixtureRng rng{seed};
  struct Shape {
    int32_t x, y, w, h, vx, vy;
    uint8_t bgra[4];
    bool round;
  };
  std::vector<Shape> shapes;
  for (int i = 0; i < 6; i++) {
    Shape s;
    s.w = 8 + (int32_t)rng.Below(width / 3 + 1);
    s.h = 8 + (int32_t)rng.Below(height / 3 + 1);
    s.x = (int32_t)rng.Below(width);
    s.y = (int32_t)rng.Below(height);
    s.vx = rng.Range(-6, 6);
    s.vy = rng.Range(-4, 4);
    // Four bytes are drawn although alpha is then set to opaque; drawing fewer would shift the
    // later random values and change the clip a seed gives.
    for (auto& c : s.bgra) c = (uint8_t)rng.Next();
    s.bgra[3] = 255;
    s.round = rng.Below(2) == 0;
    shapes.push_back(s);
  }
  BgraClip clip;
  clip.width = width;
  clip.height = height;
  for (uint32_t k = 0; k < frames; k++) {
    std::vector<uint8_t> f((size_t)width * height * 4);
    for (size_t i = 0; i < f.size(); i += 4) {
      f[i] = 200;
      f[i + 1] = 170;
      f[i + 2] = 90;
      f[i + 3] = 255;
    }
    for (const Shape& s : shapes) {
      // Positions come straight from the frame number, so shapes drift out of the picture without
      // bouncing. Later shapes cover earlier ones.
      int32_t sx = s.x + s.vx * (int32_t)k, sy = s.y + s.vy * (int32_t)k;
      for (int32_t y = sy; y < sy + s.h; y++)
        for (int32_t x = sx; x < sx + s.w; x++) {
          if (x < 0 || y < 0 || x >= (int32_t)width || y >= (int32_t)height) continue;
          if (s.round) {
            // Maps the shape's box to -1..1 both ways, so the unit circle test cuts out an
            // ellipse.
            double u = (x - sx - s.w / 2.0) / (s.w / 2.0), v = (y - sy - s.h / 2.0) / (s.h / 2.0);
            if (u * u + v * v > 1.0) continue;
          }
          memcpy(&f[((size_t)y * width + x) * 4], s.bgra, 4);
        }
    }
    clip.frames.push_back(std::move(f));
  }
  return clip;
}

bool ReadRawClip(const char* name, uint32_t width, uint32_t height, BgraClip* clip) {
  FILE* f = fopen(name, "rb");
  if (!f) return false;
  clip->width = width;
  clip->height = height;
  clip->frames.clear();
  std::vector<uint8_t> frame((size_t)width * height * 4);
  while (fread(frame.data(), 1, frame.size(), f) == frame.size()) clip->frames.push_back(frame);
  fclose(f);
  return !clip->frames.empty();
}

// The size of a stays as it was, so both clips must have the same dimensions.
void AppendClip(BgraClip* a, const BgraClip& b) {
  a->frames.insert(a->frames.end(), b.frames.begin(), b.frames.end());
}

std::string MaterialPath(const char* name) { return std::string("video_material/") + name; }

// The FNV-1a step, xor before multiply. The caller gives the starting hash, so several buffers can
// be chained by passing the last result back in.
uint64_t Fnv(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

std::vector<uint16_t> MotionRowSumsOf(const std::vector<uint8_t>& reference,
                                      const std::vector<uint8_t>& source, uint32_t width,
                                      uint32_t height) {
  // 2040 is 8 * 255, the sum of eight brightest pixels.
  std::vector<uint16_t> sums((size_t)MotionRowSumsPitch(width) * height, 2040);
  for (uint32_t strip = 0; strip < height / 8; strip++)
    MotionRowSumsStrip(reference.data(), source.data(), width, height, sums.data(), strip);
  return sums;
}
