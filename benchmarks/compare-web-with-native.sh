#!/usr/bin/env bash
# What the listening page's worklet asks of the engine per 128-frame stereo render quantum, in the
# browser (the WebAssembly module, timed in the page in Debian's headless Chromium) beside the
# native engine doing the same work in the same run (benchmarks/engine/WebQuantumCost.cpp, the
# module's C interface compiled natively): ns per quantum and the ratio web / native, crossovers
# static and ramping all the time (a new target every quantum).
#
#   benchmarks/compare-web-with-native.sh [build directory]
#
# Needs the target WebQuantumCost built in the build directory (default ZENVAR_BUILD_DIR or
# build), and builds the page (scripts/build-web.sh). Both sides take turns, ZENVAR_WEB_ROUNDS
# rounds (default 5) of ZENVAR_WEB_QUANTA quanta each (default 20000, after as many to warm up),
# and the medians are compared, so a passing load on the machine hits both alike. The page's side
# runs on its main thread with performance.now(), whose resolution Chromium coarsens, which a
# round of 20000 quanta makes small. Natively the tree runs the widest lanes the processor has,
# as the plug-in does; the module runs four.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-${ZENVAR_BUILD_DIR:-build}}
program="$build_dir/benchmarks/WebQuantumCost"
quanta=${ZENVAR_WEB_QUANTA:-20000}
rounds=${ZENVAR_WEB_ROUNDS:-5}
web_build_dir=${ZENVAR_WEB_BUILD_DIR:-build-web}

[ -x "$program" ] || { echo "No $program: build the target WebQuantumCost first" >&2; exit 2; }
ZENVAR_BUILD_DIR=$build_dir bash scripts/build-web.sh > /dev/null

# Debian's Selenium belongs to Debian's Python, whichever python3 comes first on the PATH.
/usr/bin/python3 - "$program" "$web_build_dir/page" "$quanta" "$rounds" <<'PYTHON'
import re, shutil, statistics, subprocess, sys, tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

program, page, quanta, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])

server = subprocess.Popen([sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", page],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
port = re.search(r"port (\d+)", server.stdout.readline()).group(1)
profile = tempfile.mkdtemp(prefix="zenvar-chromium-")
options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--no-first-run", f"--user-data-dir={profile}"):
    options.add_argument(flag)
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)

figures = {(side, case): [] for side in ("web", "native") for case in ("static", "ramping")}
try:
    driver.set_script_timeout(600)
    driver.get(f"http://127.0.0.1:{port}/")
    driver.execute_async_script("zenvarTest.ready.then(() => arguments[0](true), e => arguments[0](String(e)))")
    lanes = {}
    for _ in range(rounds):
        output = subprocess.run([program, str(quanta), "1"], check=True, capture_output=True, text=True).stdout
        values = dict(line.split() for line in output.splitlines())
        lanes["native"] = values["lanes"]
        for case in ("static", "ramping"):
            figures[("native", case)].append(float(values[case]))
            result = driver.execute_async_script(
                "zenvarTest.timeQuanta(arguments[0], 1, arguments[1]).then(arguments[2], e => arguments[2]({ error: String(e) }))",
                quanta, case == "ramping")
            if "error" in result:
                sys.exit(f"the page failed: {result['error']}")
            lanes["web"] = str(result["lanes"])
            figures[("web", case)].append(result["nanoseconds"][0])
finally:
    driver.quit()
    server.terminate()
    server.wait()
    shutil.rmtree(profile, ignore_errors=True)

print(f"ns per 128-frame stereo quantum, 48 kHz, median of {rounds} rounds of {quanta} quanta "
      f"(web: {lanes['web']} lanes, native: {lanes['native']} lanes)")
print(f"{'':10} {'web':>10} {'native':>10} {'web / native':>14}")
for case in ("static", "ramping"):
    web, native = statistics.median(figures[("web", case)]), statistics.median(figures[("native", case)])
    print(f"{case:10} {web:10.0f} {native:10.0f} {web / native:14.2f}")
    print(f"{'':10} rounds: web {', '.join(f'{v:.0f}' for v in figures[('web', case)])}; "
          f"native {', '.join(f'{v:.0f}' for v in figures[('native', case)])}")
PYTHON
