#!/usr/bin/python3
"""The listening page in a real browser (Debian's Chromium, headless, through Selenium).

Serves the built page from python3 -m http.server on 127.0.0.1 and checks:
  - the worklet, rendering in an OfflineAudioContext, and the page's offline renderer give the
    native engine's bands bit for bit (the static cases zenvar-web-fixtures wrote; one band
    switched on at a time in the worklet), and the offline render's WAV file holds those very
    samples;
  - the demonstration file, or the page's note that it has none; a file opened by the listener,
    rendered offline into four band files to download;
  - the band strip from the mouse (drag a thumb, click a band) and the keyboard (arrows on a thumb,
    End against a neighbour, Space on a band): the aria values and what the engine reports back,
    and that all the while its module did not enter the heap;
and takes a screenshot of the page while it plays.

Usage: browser-test.py <page folder> <fixtures folder> <screenshot.png>
"""
import base64
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

NUM_BANDS = 4
failures = []


def check(condition, message):
    print(("ok    " if condition else "FAIL  ") + message)
    if not condition:
        failures.append(message)


def serve(folder):
    """python3 -m http.server on a free port of 127.0.0.1: (process, base URL)."""
    server = subprocess.Popen([sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = server.stdout.readline()
    port = re.search(r"port (\d+)", line)
    if not port:
        server.kill()
        sys.exit(f"browser-test: http.server said {line!r}")
    return server, f"http://127.0.0.1:{port.group(1)}/"


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--no-first-run",
                 "--autoplay-policy=no-user-gesture-required", f"--user-data-dir={profile}", "--window-size=820,760"):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


# Runs in the page: the case's input through the worklet (one band on at a time) and through the
# offline renderer, and band 1 of the offline render as a WAV file. Samples travel as base64.
RENDER_CASE = """
const [inputBase64, numChannels, rate, crossovers, done] = arguments;
const fromBase64 = text => new Float32Array(Uint8Array.from(atob(text), c => c.charCodeAt(0)).buffer);
const toBase64 = bytes => { let text = ''; for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000)); return btoa(text); };
const floatsBase64 = planes => toBase64(new Uint8Array(planes.flatMap(p => [...new Uint8Array(p.buffer, p.byteOffset, p.byteLength)])));
(async () => {
    const input = fromBase64(inputBase64), length = input.length / numChannels;
    const planes = Array.from({ length: numChannels }, (_, c) => input.subarray(c * length, (c + 1) * length));
    const worklet = [];
    for (let band = 0; band < 4; ++band)
        worklet.push(floatsBase64(await zenvarTest.renderThroughWorklet(planes, rate, crossovers, [0, 1, 2, 3].map(b => b === band))));
    const offlineBands = await zenvarTest.splitOffline(planes, rate, crossovers);
    const offline = offlineBands.map(floatsBase64);
    const wav = toBase64(new Uint8Array(await zenvarTest.encodeWav(offlineBands[0], rate).arrayBuffer()));
    done({ worklet, offline, wav });
})().catch(error => done({ error: String(error.stack || error) }));
"""


def differences(expected, actual):
    """How many float32 samples differ in their bits, and the first that does."""
    if len(expected) != len(actual):
        return f"{len(actual) // 4} samples instead of {len(expected) // 4}"
    count, first = 0, None
    for index, (a, b) in enumerate(zip(struct.iter_unpack("<I", expected), struct.iter_unpack("<I", actual))):
        if a != b:
            count += 1
            first = first if first is not None else index
    if count == 0:
        return None
    e, a = struct.unpack_from("<f", expected, first * 4)[0], struct.unpack_from("<f", actual, first * 4)[0]
    return f"{count} of {len(expected) // 4} samples differ, first at {first} (native {e!r}, page {a!r})"


def compare_case(driver, folder, case):
    name, channels = case["name"], case["numChannels"]
    with open(os.path.join(folder, f"{name}.input.f32"), "rb") as f:
        input_bytes = f.read()
    with open(os.path.join(folder, f"{name}.bands.f32"), "rb") as f:
        native = f.read()
    plane_bytes = len(native) // NUM_BANDS
    started = time.monotonic()
    result = driver.execute_async_script(RENDER_CASE, base64.b64encode(input_bytes).decode(), channels,
                                         case["sampleRate"], case["initialHz"])
    if "error" in result:
        check(False, f"{name}: the page failed: {result['error']}")
        return
    for band in range(NUM_BANDS):
        expected = native[band * plane_bytes:(band + 1) * plane_bytes]
        check(any(expected), f"{name}: native band {band + 1} is not silent")
        for path in ("worklet", "offline"):
            problem = differences(expected, base64.b64decode(result[path][band]))
            check(problem is None, f"{name}: band {band + 1} from the {path} renderer "
                                   + ("equals the native band bit for bit" if problem is None else f"differs: {problem}"))
    wav = base64.b64decode(result["wav"])
    riff, wave, fmt_tag, wav_channels, rate, bits = (wav[0:4], wav[8:12], *struct.unpack_from("<HHI", wav, 20), struct.unpack_from("<H", wav, 34)[0])
    check((riff, wave, fmt_tag, wav_channels, rate, bits) == (b"RIFF", b"WAVE", 3, channels, int(case["sampleRate"]), 32),
          f"{name}: the WAV header says float, {channels} channel(s), {int(case['sampleRate'])} Hz, 32 bits")
    band1 = [native[c * plane_bytes // channels:(c + 1) * plane_bytes // channels] for c in range(channels)]
    interleaved = b"".join(b"".join(frame) for frame in zip(*[[p[i:i + 4] for i in range(0, len(p), 4)] for p in band1]))
    check(wav[44:] == interleaved, f"{name}: the WAV file's samples are the native band 1's")
    print(f"      ({time.monotonic() - started:.1f} s)")


def aria(element, name):
    return element.get_attribute(name)


def engine_report(driver, wait, condition, description):
    """Waits for the worklet's report to satisfy `condition`; the last report."""
    try:
        wait.until(lambda d: condition(d.execute_script("return zenvarTest.engineReport()")))
        ok = True
    except Exception:
        ok = False
    report = driver.execute_script("return zenvarTest.engineReport()")
    check(ok, f"the engine reports {description} ({report})")
    return report


def drive_controls(driver):
    wait = WebDriverWait(driver, 5)
    thumbs = [driver.find_element(By.ID, f"thumb{i}") for i in (1, 2, 3)]
    bands = [driver.find_element(By.ID, f"band{letter}") for letter in "ABCD"]
    hz = lambda i: int(aria(thumbs[i], "aria-valuenow"))
    close = lambda report, i: report and abs(report["crossovers"][i] - hz(i)) <= 0.5

    check([aria(t, "role") for t in thumbs] == ["slider"] * 3 and aria(thumbs[0], "aria-valuemin") == "20"
          and aria(thumbs[0], "aria-valuemax") == "20000", "the thumbs are sliders over 20..20000 Hz")
    check([hz(i) for i in range(3)] == [160, 1000, 5000], "the thumbs start at 160, 1000 and 5000 Hz")
    engine_report(driver, wait, lambda r: r and all(close(r, i) for i in range(3)), "the thumbs' frequencies")

    # The mouse: drag crossover 2 to the right, click band C.
    ActionChains(driver).click_and_hold(thumbs[1]).move_by_offset(60, 0).pause(0.1).release().perform()
    check(hz(1) > 1000 and aria(thumbs[1], "aria-valuetext").endswith("hertz"),
          f"dragging crossover 2 right raises it ({hz(1)} Hz, '{aria(thumbs[1], 'aria-valuetext')}')")
    engine_report(driver, wait, lambda r: close(r, 1), f"crossover 2 at {hz(1)} Hz after the drag")
    bands[2].click()
    check(aria(bands[2], "role") == "switch" and aria(bands[2], "aria-checked") == "false", "a click switches band C off")
    engine_report(driver, wait, lambda r: r and r["bandsOn"] == [True, True, False, True], "band C off")

    # The keyboard: arrows on crossover 1, End pushes it against crossover 2, Space on band A.
    before = hz(0)
    thumbs[0].send_keys(Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ARROW_RIGHT)
    check(hz(0) > before, f"three right arrows raise crossover 1 ({before} -> {hz(0)} Hz)")
    engine_report(driver, wait, lambda r: close(r, 0), f"crossover 1 at {hz(0)} Hz after the arrows")
    thumbs[0].send_keys(Keys.END)
    gap = driver.execute_script("const p = hz => Math.sqrt((hz - 20) / 19980); return p(arguments[1]) - p(arguments[0]);", hz(0), hz(1))
    check(abs(gap - 1 / 26) < 0.002, f"End stops crossover 1 at 1/26 of the strip below crossover 2 (gap {gap:.4f})")
    bands[0].send_keys(Keys.SPACE)
    check(aria(bands[0], "aria-checked") == "false", "Space switches band A off")
    engine_report(driver, wait, lambda r: r and r["bandsOn"] == [False, True, False, True], "bands A and C off")
    bands[0].send_keys(Keys.ENTER)
    check(aria(bands[0], "aria-checked") == "true", "Enter switches band A back on")


def check_heap_calls(driver):
    """After the controls' drags, key presses and band switches: the worklet's engine has split
    quanta, ramps among them, and its module has not entered the heap since the worklet started."""
    last = driver.execute_script("return zenvarTest.engineReport()")

    def later_report(d):
        d.execute_script("zenvarTest.requestEngineReport()")
        report = d.execute_script("return zenvarTest.engineReport()")
        return report if report["engineQuanta"] >= last["engineQuanta"] + 100 else False

    try:
        report = WebDriverWait(driver, 5).until(later_report)
    except Exception:
        report = driver.execute_script("return zenvarTest.engineReport()")
    check(report["engineQuanta"] >= last["engineQuanta"] + 100 and isinstance(report["heapCalls"], int)
          and report["heapCalls"] == report["heapCallsAtStart"],
          f"the worklet split {report['engineQuanta']} quanta, while crossovers ramped and bands switched, and its module "
          f"entered the heap {report['heapCalls'] - report['heapCallsAtStart']} times since it started")


def write_float_wav(path, samples, rate):
    """A mono 32-bit float WAV file of raw float32 `samples`."""
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 3, 1, rate, rate * 4, 4, 32))
        f.write(b"data" + struct.pack("<I", len(samples)) + samples)


def open_and_render(driver, page, wav_path):
    """The demonstration file when the page has one, then a file opened by the listener, rendered
    offline into four band files to download."""
    wait = WebDriverWait(driver, 20)
    status = driver.find_element(By.ID, "source-name")
    if os.path.exists(os.path.join(page, "demo.wav")):
        check(status.text.startswith("demo:") and driver.find_element(By.ID, "play").is_enabled(),
              f"the page loaded its demonstration file ('{status.text}')")
    else:
        check("no demonstration file" in status.text, f"the page says it has no demonstration file ('{status.text}')")
    driver.find_element(By.ID, "file").send_keys(wav_path)
    wait.until(lambda d: status.text.startswith("listened:"))
    check(status.text.startswith("listened: mono"), f"the page decoded an opened file ('{status.text}')")
    driver.find_element(By.ID, "render").click()
    wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#downloads a")) == NUM_BANDS)
    names = [a.get_attribute("download") for a in driver.find_elements(By.CSS_SELECTOR, "#downloads a")]
    check(names == [f"listened.band{band}.wav" for band in range(1, 5)], f"the render offers four band files {names}")


def main():
    page, fixtures, screenshot = sys.argv[1:4]
    with open(os.path.join(fixtures, "cases.json")) as f:
        cases = [c for c in json.load(f) if not c["changes"]]  # static crossovers only
    check(len(cases) >= 2, f"{len(cases)} cases with static crossovers among the fixtures")

    server, url = serve(page)
    profile = tempfile.mkdtemp(prefix="zenvar-chromium-")
    driver = None
    try:
        driver = start_browser(profile)
        driver.set_script_timeout(60)
        driver.get(url)
        driver.execute_async_script("zenvarTest.ready.then(() => arguments[0](true), e => arguments[0](String(e)))")
        with open(os.path.join(fixtures, f"{cases[0]['name']}.input.f32"), "rb") as f:
            wav_path = os.path.join(profile, "listened.wav")
            write_float_wav(wav_path, f.read()[:4 * cases[0]["numSamples"]], int(cases[0]["sampleRate"]))
        open_and_render(driver, page, wav_path)

        for case in cases:
            compare_case(driver, fixtures, case)
        drive_controls(driver)
        check_heap_calls(driver)

        if os.path.exists(os.path.join(page, "demo.wav")):  # back to the demonstration for the picture
            driver.find_element(By.ID, "demo").click()
            WebDriverWait(driver, 10).until(lambda d: d.find_element(By.ID, "source-name").text.startswith("demo:"))
        driver.find_element(By.ID, "play").click()
        time.sleep(1.5)  # a spectrum to see
        driver.save_screenshot(screenshot)
        print(f"      screenshot: {screenshot}")
    finally:
        if driver:
            driver.quit()
        server.terminate()
        server.wait()
        shutil.rmtree(profile, ignore_errors=True)

    print(f"browser test: {len(failures)} failure(s)")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
