"""The comparison's printed table: every rate point of every codec, then our decoding speed against
each peer's at matched quality, clip by clip."""
import math


def fmt(value, width, digits):
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "-".rjust(width)
    return ("%.*f" % (digits, value)).rjust(width)


def matched(points, psnr):
    """A peer's bpp and decoding speed at the given PSNR-YUV: (bpp, fps, kind), kind "=" when
    interpolated between two of its points (bpp in log, both linearly in PSNR), "<" when the peer's
    lowest quality is above psnr (its lowest point is given), ">" when its highest is below."""
    ps = sorted(points, key=lambda p: p["psnr_yuv"])
    if psnr < ps[0]["psnr_yuv"]:
        return ps[0]["bpp"], ps[0]["dec_fps"], "<"
    if psnr > ps[-1]["psnr_yuv"]:
        return ps[-1]["bpp"], ps[-1]["dec_fps"], ">"
    for a, b in zip(ps, ps[1:]):
        if a["psnr_yuv"] <= psnr <= b["psnr_yuv"]:
            span = b["psnr_yuv"] - a["psnr_yuv"]
            t = (psnr - a["psnr_yuv"]) / span if span > 0 else 0.0
            bpp = math.exp(math.log(a["bpp"]) * (1 - t) + math.log(b["bpp"]) * t)
            return bpp, a["dec_fps"] * (1 - t) + b["dec_fps"] * t, "="
    return ps[-1]["bpp"], ps[-1]["dec_fps"], "="


def print_report(clips, codecs, results, s):
    ours = codecs[0].name
    peers = [c.name for c in codecs[1:]]
    out = []
    w = out.append
    w("Codec comparison: %dx%d, %d frames a clip at %d/%d frames a second, a keyframe every %d "
      "frames, one thread each (ours on every core too: enc all)." % (
          s["width"], s["height"], s["frames"], s["rate"][0], s["rate"][1], s["key"]))
    w("  zivo:   zivoencode --target BYTES-A-FRAME --key %d --lookahead %d --threads 1; decoded by "
      "bench_movie_decode" % (s["key"], s["lookahead"]))
    w("          (the decoder runtime's open and frame steps into its frame buffers, no pixel "
      "conversion).")
    w("  vp8:    vpxenc --codec=vp8 --good --cpu-used=0 --passes=1 --threads=1 --end-usage=vbr "
      "--lag-in-frames=%d" % s["lookahead"])
    w("          --kf-min-dist=%d --kf-max-dist=%d; decoded by vpxdec --i420 --noblit "
      "--threads=1." % (s["key"], s["key"]))
    w("  theora: theora_encoder_example -V KBPS -k %d (one pass, no look-ahead); decoded by "
      "theora_dump_video -f." % s["key"])
    w("Reference planes: each clip is made as BGRA; the reference is our encoder's own conversion "
      "of it (bench_bgra_planes:")
    w("  BT.601 studio range, chroma from 2x2 sums) as YUV4MPEG2 4:2:0. VP8 and Theora encode that "
      "file, ours the BGRA,")
    w("  which it converts to the same planes: every codec compresses, and is measured against, "
      "identical planes.")
    w("bpp: file bytes x 8 / (pixels x frames), container included. PSNR from the squared error "
      "summed over the clip;")
    w("  a plane decoded without any error counts as 99 dB; YUV = (6 Y + U + V) / 8.")
    w("enc fps: frames per CPU second of the encoder process (%d encodes ran side by side)."
      % s["jobs"])
    w("enc all: ours only, frames per wall-clock second of one encode with --threads %d (every "
      "core), alone, best of %d;" % (s["cores"], s["enc_rounds"]))
    w("  its file is checked to equal the one-thread file.")
    w("dec fps: frames / CPU seconds of a whole decoding process (start to exit, output "
      "discarded, one thread), each")
    w("  decoder alone, best of %d rounds over all files; CPU time, since the machine is shared and "
      "a loaded machine" % s["runs"])
    w("  stretches wall time most. dec wall: the same by wall-clock time, for comparison. The "
      "ratios use dec fps.")
    if s["reused"]:
        w("Encodes were kept from an earlier run (--reuse): their enc fps is that run's.")
    w("A target marked + is an extra point for a peer, beyond the common rates, toward our "
      "quality range.")
    w("")
    w("%-10s %-7s %7s %7s %7s %9s %8s %8s %8s %8s %10s" % (
        "clip", "codec", "target", "bpp", "PSNR-Y", "PSNR-YUV", "enc fps", "enc all", "dec fps",
        "dec wall", "zivo/this"))
    common = sorted({p["target"] for p in results if p["codec"] == ours})
    order = {c.name: i for i, c in enumerate(codecs)}
    for clip in clips:
        rows = sorted((p for p in results if p["clip"] == clip.name),
                      key=lambda p: (order[p["codec"]], p["target"]))
        mine = {p["target"]: p for p in rows if p["codec"] == ours}
        for p in rows:
            extra = "+" if p["target"] not in common else " "
            ratio = None
            if p["codec"] != ours and p["target"] in mine:
                ratio = mine[p["target"]]["dec_fps"] / p["dec_fps"]
            w("%-10s %-7s %6.3f%s %7.3f %7.2f %9.2f %8s %8s %8s %8s %10s" % (
                clip.name, p["codec"], p["target"], extra, p["bpp"], p["psnr_y"], p["psnr_yuv"],
                fmt(p["enc_fps"], 8, 2), fmt(p.get("enc_all_fps"), 8, 2), fmt(p["dec_fps"], 8, 0),
                fmt(p["dec_wall_fps"], 8, 0),
                "" if ratio is None else "%.2fx" % ratio))
        w("")

    w("Decoding at matched quality: at the PSNR-YUV of each of our points, each peer's bpp and dec "
      "fps interpolated")
    w("between its two points around that PSNR (bpp in log, linearly in PSNR). Where the peer's "
      "points do not reach that")
    w("PSNR its nearest point is shown: '<' its lowest quality is above ours, so at our quality it "
      "would use fewer bits")
    w("and decode faster, and the speed ratio is at most the figure; '>' its highest quality is "
      "below ours, the ratio is")
    w("at least the figure. bits x: the peer's bpp over ours at the same quality.")
    w("")
    head = "%-10s %8s %9s %8s" % ("clip", "zivo bpp", "PSNR-YUV", "zivo dec")
    for n in peers:
        head += " | %10s %10s %8s %11s" % (n + " bpp", n + " dec", "bits x", "zivo/" + n)
    w(head)
    summary = []
    for clip in clips:
        mine = sorted((p for p in results if p["clip"] == clip.name and p["codec"] == ours),
                      key=lambda p: p["target"])
        ratios = {n: [] for n in peers}
        bounds = {n: [] for n in peers}
        for p in mine:
            line = "%-10s %8.3f %9.2f %8.0f" % (clip.name, p["bpp"], p["psnr_yuv"], p["dec_fps"])
            for n in peers:
                theirs = [q for q in results if q["clip"] == clip.name and q["codec"] == n]
                bpp, fps, kind = matched(theirs, p["psnr_yuv"])
                ratio = p["dec_fps"] / fps
                mark = {"=": " ", "<": "<", ">": ">"}[kind]
                (ratios if kind == "=" else bounds)[n].append((ratio, kind))
                shown = {"=": "", "<": "<=", ">": ">="}[kind] + "%.2fx" % ratio
                line += " | %10.3f %10.0f %7.2f%s %11s" % (bpp, fps, bpp / p["bpp"], mark, shown)
            w(line)
        for n in peers:
            r = [x for x, _ in ratios[n]]
            if r:
                text = "%s against %s: %.2fx to %.2fx at %d matched point%s" % (
                    clip.name, n, min(r), max(r), len(r), "" if len(r) == 1 else "s")
                text += "; target (at least 1x at every one): %s" % (
                    "met" if min(r) >= 1.0 else "NOT met")
            else:
                text = "%s against %s: no point within the peer's quality range" % (clip.name, n)
            b = bounds[n]
            if b:
                text += "; beyond its range: " + ", ".join(
                    ("<=" if k == "<" else ">=") + "%.2fx" % x for x, k in b)
            summary.append(text)
        w("")
    w("Summary (zivo decode fps / peer decode fps at matched PSNR-YUV):")
    for text in summary:
        w("  " + text)
    print("\n".join(out))
