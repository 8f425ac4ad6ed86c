"""The codec comparison's steps: clips, reference planes, encodes (side by side), decodes to
planes and PSNR, decoder timing (alone, round-robin), the printed table. Started by bench/codecs.
"""
import argparse
import concurrent.futures
import filecmp
import json
import os
import sys
import time

import clips
import contenders
import planes
import report

WIDTH, HEIGHT = 640, 480
CLIPS = ("photos", "zoneplate", "cartoon")
FULL_RATES = (0.05, 0.09, 0.16, 0.28, 0.5)
QUICK_RATES = (0.05, 0.2, 0.5)
# Extra rate points for a peer whose quality range does not reach ours, each this factor beyond
# its last, at most this many on each side.
EXTRA_FACTOR = 2.0
EXTRA_STEPS = 3


def log(text):
    # One write a line: the encodes report from several threads.
    sys.stderr.write(text + "\n")
    sys.stderr.flush()


class Clip:
    def __init__(self, name, bgra, y4m, frames):
        self.name, self.bgra, self.y4m, self.frames = name, bgra, y4m, frames


def settings_key(codec, clip, bpp):
    # The clip file's time tells a remade clip from the one an earlier encode was made of.
    return {"codec": codec.name, "clip": os.path.basename(clip.bgra),
            "made": os.stat(clip.bgra).st_mtime_ns, "bpp": bpp, "key": contenders.KEY,
            "lookahead": contenders.LOOKAHEAD, "rate": list(contenders.RATE)}


def encode_point(codec, clip, bpp, enc_dir, reuse):
    """Encodes (or with reuse takes the earlier encode of) one rate point, decodes it to planes and
    measures them; returns the point's record."""
    base = os.path.basename(clip.bgra)[:-len(".bgra")]
    stem = os.path.join(enc_dir, "%s-%s-%.4f" % (base, codec.name, bpp))
    movie = stem + codec.suffix
    record_path = stem + ".json"
    key = settings_key(codec, clip, bpp)
    record = None
    if reuse and os.path.exists(movie) and os.path.exists(record_path):
        with open(record_path) as f:
            old = json.load(f)
        if old.get("settings") == key and old.get("bytes") == os.path.getsize(movie):
            record = old
            record["reused"] = True
    if record is None:
        log("encoding %s with %s at %.3f bpp" % (clip.name, codec.name, bpp))
        cpu = codec.encode(clip, movie, WIDTH, HEIGHT, bpp)
        record = {"settings": key, "cpu": cpu, "bytes": os.path.getsize(movie), "reused": False}
        with open(record_path, "w") as f:
            json.dump(record, f)
    decoded = codec.planes(movie, stem + "-decoded")
    try:
        quality = planes.compare(clip.y4m, decoded, WIDTH, HEIGHT)
    finally:
        os.remove(decoded)
    if quality["frames"] != clip.frames:
        raise RuntimeError("%s decoded %d of %d frames" % (movie, quality["frames"], clip.frames))
    record.update(quality)
    record.update({"clip": clip.name, "codec": codec.name, "target": bpp, "movie": movie,
                   "bpp": record["bytes"] * 8.0 / (WIDTH * HEIGHT * clip.frames),
                   "enc_fps": clip.frames / record["cpu"] if record["cpu"] > 0 else float("nan")})
    return record


def run_points(jobs, pool):
    futures = [pool.submit(encode_point, *j) for j in jobs]
    return [f.result() for f in futures]


def extra_rates(ours, peer, done):
    """Rates for a peer beyond its measured ones, toward the quality range ours covers."""
    if not ours or not peer:
        return []
    lo = min(p["psnr_yuv"] for p in ours)
    hi = max(p["psnr_yuv"] for p in ours)
    by_rate = sorted(peer, key=lambda p: p["target"])
    rates = []
    low, high = by_rate[0], by_rate[-1]
    # Below: only while lowering the rate still lowers the quality (an encoder at its coarsest
    # quantiser cannot go further).
    if min(p["psnr_yuv"] for p in peer) > lo and len(by_rate) > 1 and \
            low["psnr_yuv"] < by_rate[1]["psnr_yuv"] - 0.2 and low["bytes"] < by_rate[1]["bytes"]:
        rates.append(round(low["target"] / EXTRA_FACTOR, 4))
    if max(p["psnr_yuv"] for p in peer) < hi and len(by_rate) > 1 and \
            high["psnr_yuv"] > by_rate[-2]["psnr_yuv"] + 0.2:
        rates.append(round(high["target"] * EXTRA_FACTOR, 4))
    return [r for r in rates if r not in done and 0.002 <= r <= 4.0]


def main():
    ap = argparse.ArgumentParser(description="Our codec against libtheora and libvpx VP8.")
    ap.add_argument("--bin", required=True, help="folder of the release build's programs")
    ap.add_argument("--work", required=True, help="folder for clips and encodes (kept)")
    ap.add_argument("--quick", action="store_true", help="a smoke run: 30 frames, three rates")
    ap.add_argument("--frames", type=int, help="frames of each clip (150; 30 with --quick)")
    ap.add_argument("--jobs", type=int, default=4, help="encodes side by side (4)")
    ap.add_argument("--runs", type=int, help="timed decodes of each file, best taken (7; 3 quick)")
    ap.add_argument("--reuse", action="store_true",
                    help="keep the encodes of an earlier run with the same settings: decode, "
                         "measure and time again only (after a decoder change)")
    ap.add_argument("--clips", default=",".join(CLIPS), help="comma-separated clip names")
    a = ap.parse_args()
    frames = a.frames or (30 if a.quick else 150)
    runs = a.runs or (3 if a.quick else 7)
    rates = QUICK_RATES if a.quick else FULL_RATES
    names = [c for c in a.clips.split(",") if c]
    for n in names:
        if n not in clips.MAKERS:
            ap.error("unknown clip " + n)

    os.makedirs(a.work, exist_ok=True)
    enc_dir = os.path.join(a.work, "encodes")
    os.makedirs(enc_dir, exist_ok=True)
    all_clips = []
    for n in names:
        bgra = clips.ensure(a.work, n, WIDTH, HEIGHT, frames)
        # The reference planes: the encoder's own conversion of the clip, made anew every run so
        # that a change to the conversion is never measured against stale planes.
        y4m = bgra[:-len(".bgra")] + "-reference.y4m"
        contenders.run([os.path.join(a.bin, "bench_bgra_planes"), "%dx%d" % (WIDTH, HEIGHT),
                   "%d/%d" % contenders.RATE, bgra, y4m])
        all_clips.append(Clip(n, bgra, y4m, frames))

    ours = contenders.Ours(a.bin)
    others = [contenders.Vp8(), contenders.Theora()]
    codecs = [ours] + others
    # The slowest encodes first, so that the pool ends together.
    jobs = [(c, clip, r, enc_dir, a.reuse) for c in codecs for clip in all_clips for r in rates]
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        results += run_points(jobs, pool)
        for _ in range(EXTRA_STEPS):
            more = []
            for clip in all_clips:
                mine = [p for p in results if p["clip"] == clip.name and p["codec"] == ours.name]
                for c in others:
                    theirs = [p for p in results if p["clip"] == clip.name and p["codec"] == c.name]
                    done = [p["target"] for p in theirs]
                    more += [(c, clip, r, enc_dir, a.reuse) for r in extra_rates(mine, theirs, done)]
            if not more:
                break
            results += run_points(more, pool)

    # Our encoder again on every core, alone, by the wall clock: the same file as on one thread,
    # which is checked, and the speed to set beside the peers' one-thread figures.
    cores = min(32, os.cpu_count() or 1)
    mine = sorted((p for p in results if p["codec"] == ours.name),
                  key=lambda p: (p["clip"], p["target"]))
    by_name = {c.name: c for c in all_clips}
    rounds = min(runs, 3)
    log("timing our encoder on %d threads (%d files, %d rounds)" % (cores, len(mine), rounds))
    for p in mine:
        p["enc_all_fps"] = 0.0
    for _ in range(rounds):
        for p in mine:
            again = p["movie"] + ".all"
            start = time.perf_counter()
            ours.encode(by_name[p["clip"]], again, WIDTH, HEIGHT, p["target"], cores)
            wall = time.perf_counter() - start
            same = filecmp.cmp(again, p["movie"], shallow=False)
            os.remove(again)
            if not same:
                raise RuntimeError("%s differs on %d threads" % (p["movie"], cores))
            p["enc_all_fps"] = max(p["enc_all_fps"], p["frames"] / wall)

    # Decoders timed alone, one file after the other and round after round, so that a change in
    # the machine's load falls on every codec alike.
    commands = {ours.name: ours.decode_command}
    for c in others:
        commands[c.name] = c.decode_command
    order = sorted(results, key=lambda p: (p["clip"], p["target"], p["codec"]))
    for p in order:
        p["dec_fps"] = p["dec_wall_fps"] = 0.0
    log("timing the decoders (%d files, %d rounds)" % (len(order), runs))
    for _ in range(runs):
        for p in order:
            cpu, wall = contenders.time_decode(commands[p["codec"]](p["movie"]), p["frames"])
            p["dec_fps"] = max(p["dec_fps"], cpu)
            p["dec_wall_fps"] = max(p["dec_wall_fps"], wall)

    report.print_report(all_clips, codecs, results, {
        "width": WIDTH, "height": HEIGHT, "frames": frames, "rate": contenders.RATE,
        "key": contenders.KEY, "lookahead": contenders.LOOKAHEAD, "runs": runs, "jobs": a.jobs,
        "cores": cores, "enc_rounds": rounds,
        "reused": any(p["reused"] for p in results)})


if __name__ == "__main__":
    main()
