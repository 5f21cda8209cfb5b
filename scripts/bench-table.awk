# The table and bench.json of scripts/bench, from its samples (figure, who,
# value; tab-separated): medians and ranges, each figure against its goal.
function sort_group(key,   i, j, t, n) {
  n = count[key]
  for (i = 2; i <= n; i++) {
    t = value[key, i]
    for (j = i - 1; j >= 1 && value[key, j] > t; j--) value[key, j + 1] = value[key, j]
    value[key, j + 1] = t
  }
}
function median(key,   n) {
  n = count[key]
  if (n == 0) return ""
  return n % 2 ? value[key, (n + 1) / 2] : (value[key, n / 2] + value[key, n / 2 + 1]) / 2
}
function fmt(x, digits) { return x == "" ? "-" : sprintf("%." digits "f", x) }
function cell(key, digits) {
  if (count[key] == 0) return "-"
  if (count[key] == 1) return fmt(value[key, 1], digits)
  return fmt(median(key), digits) " [" fmt(value[key, 1], digits) ".." fmt(value[key, count[key]], digits) "]"
}
function stats_json(key) {
  if (count[key] == 0) return "null"
  return sprintf("{\"median\": %s, \"min\": %s, \"max\": %s, \"n\": %d}", median(key) + 0,
                 value[key, 1] + 0, value[key, count[key]] + 0, count[key])
}
function abs(x) { return x < 0 ? -x : x }
# One row: the figure, its unit, the program s and the floor s samples, the
# digits to show, the goal in words, whether it is met ("" if no goal), and
# whether a ratio means nothing (a figure about zero).
function row(label, figure, digits, goal, met, no_ratio,   d, f, ratio) {
  d = figure SUBSEP "dice"; f = figure SUBSEP "floor"
  ratio = (!no_ratio && count[d] && count[f] && median(f) != 0) ? median(d) / median(f) : ""
  if (met == "") met = "-"
  printf "%-34s %-28s %-28s %6s  %-22s %s\n", label, cell(d, digits), cell(f, digits),
         fmt(ratio, 2), goal, met
  rows = rows (rows == "" ? "" : ",\n") sprintf("    {\"figure\": \"%s\", \"label\": \"%s\", \"program\": %s, \"floor\": %s, \"ratio\": %s, \"goal\": \"%s\", \"met\": %s}",
    figure, label, stats_json(d), stats_json(f), ratio == "" ? "null" : ratio + 0, goal,
    met == "yes" ? "true" : met == "no" ? "false" : "null")
}
function yes(condition) { return condition ? "yes" : "no" }
{ sub(/\r$/, "", $3) }
$2 != "warmup" { key = $1 SUBSEP $2; value[key, ++count[key]] = $3 + 0 }
END {
  for (key in count) sort_group(key)
  for (key in count) { split(key, part, SUBSEP); if (part[1] == "failures") failures += count[key] }
  d = SUBSEP "dice"; f = SUBSEP "floor"
  printf "dice benchmarks: Dice.exe and the native Dice, each against its floor; median [min..max]\n"
  printf "%s, commit %s, %s\n", machine, commit, when
  printf "%d launches of each, %d with a roll, %d of each test build; idle %d ms\n\n", launches,
         rolls, counts, idle_ms
  printf "%-34s %-28s %-28s %6s  %-22s %s\n", "figure", "program", "floor", "ratio", "goal", "met"
  r = median("mapped_ms" f) ? median("mapped_ms" d) / median("mapped_ms" f) : 99
  row("1 start-up to mapped, ms", "mapped_ms", 1, "ratio <= 1.05", yes(r <= 1.05))
  r = median("startup_ms" f) ? median("startup_ms" d) / median("startup_ms" f) : 99
  row("1 start-up to painted, ms", "startup_ms", 1, "ratio <= 1.05", yes(r <= 1.05))
  r = median("memory_kib" f) ? median("memory_kib" d) / median("memory_kib" f) : 99
  row("2 peak memory VmHWM, KiB", "memory_kib", 0, "ratio <= 1.05", yes(r <= 1.05))
  row("3 executable size, bytes", "size_bytes", 0, "<= 196608 (192 KiB)",
      yes(median("size_bytes" d) <= 196608))
  row("4 pacing: interval, ms", "interval_ms", 2, "median 100 +- 2",
      yes(abs(median("interval_ms" d) - 100) <= 2))
  row("4 pacing: Start to 1st pair, ms", "first_pair_ms", 1, "-", "")
  row("4 pacing: 1st to 21st pair, ms", "roll_ms", 1, "2000 +- 20",
      yes(abs(median("roll_ms" d) - 2000) <= 20))
  row("4 pacing: drift, ms per tick", "drift_ms_per_tick", 3, "20 x |drift| <= 20 ms",
      yes(20 * abs(median("drift_ms_per_tick" d)) <= 20), 1)
  row("5 idle: CPU in " idle_ms / 1000 " s, ms", "idle_cpu_ms", 3, "<= floor",
      yes(median("idle_cpu_ms" d) <= median("idle_cpu_ms" f)))
  row("5 idle: timer messages in " idle_ms / 1000 " s", "idle_timer_messages", 0, "0",
      yes(count["idle_timer_messages" d] && value["idle_timer_messages" d, count["idle_timer_messages" d]] == 0))
  row("6 engine: ns per face (native)", "engine_ns_per_face", 3, "-", "")
  r = median("native_mapped_ms" f) ? median("native_mapped_ms" d) / median("native_mapped_ms" f) : 99
  row("7 native start-up to mapped, ms", "native_mapped_ms", 1, "ratio <= 1.05",
      count["native_mapped_ms" d] ? yes(r <= 1.05) : "")
  r = median("native_startup_ms" f) ? median("native_startup_ms" d) / median("native_startup_ms" f) : 99
  row("7 native start-up to painted, ms", "native_startup_ms", 1, "ratio <= 1.05",
      count["native_startup_ms" d] ? yes(r <= 1.05) : "")
  r = median("native_memory_kib" f) ? median("native_memory_kib" d) / median("native_memory_kib" f) : 99
  row("8 native peak memory VmHWM, KiB", "native_memory_kib", 0, "ratio <= 1.03",
      count["native_memory_kib" d] ? yes(r <= 1.03) : "")
  if (failures) printf "\n%d launch(es) failed: see the messages above\n", failures
  printf "{\n  \"machine\": \"%s\",\n  \"commit\": \"%s\",\n  \"date\": \"%s\",\n", machine, commit, when > json
  printf "  \"launches\": %d, \"rolls\": %d, \"counts\": %d, \"idle_ms\": %d, \"failures\": %d,\n", launches, rolls, counts, idle_ms, failures + 0 > json
  printf "  \"rows\": [\n%s\n  ]\n}\n", rows > json
}
