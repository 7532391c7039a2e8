#!/usr/bin/env bash
# The Windows installer as a user runs it, inside a Wine session (scripts/windows/wine-session.sh,
# which sets WINEPREFIX); called by scripts/test-packages.sh with
#   ZENVAR_WINDOWS_SETUP    the setup program
#   ZENVAR_PACKAGES_WORK    a scratch folder
# The setup runs silently, then again over its own installation with a stray file planted in the
# bundle (an older version's): one bundle must be left, without the stray file. The installed bundle
# passes the Windows host-level tests, zenvar-split.exe splits from its installed place with the
# installed bundle, and the silent uninstaller removes every file and its registry entry.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/shared.sh

windows_build_dir=${ZENVAR_WINDOWS_BUILD_DIR:-build-windows}
setup=$ZENVAR_WINDOWS_SETUP
scratch=$ZENVAR_PACKAGES_WORK/windows
mkdir -p "$scratch"

vst3_folder="$WINEPREFIX/drive_c/Program Files/Common Files/VST3"
bundle="$vst3_folder/Zenvar.vst3"
program_folder="$WINEPREFIX/drive_c/Program Files/Zenvar"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zenvar'

fail() {
    echo "[windows installer] FAILED: $*" >&2
    exit 1
}

install_silently() {
    wine "$(winepath -w "$setup")" /S </dev/null || fail "the silent setup ended with status $?"
    [ -f "$bundle/Contents/x86_64-win/Zenvar.vst3" ] || fail "no bundle at C:\\Program Files\\Common Files\\VST3\\Zenvar.vst3"
    [ -f "$program_folder/zenvar-split.exe" ] || fail "no zenvar-split.exe in C:\\Program Files\\Zenvar"
    [ -f "$program_folder/uninstall.exe" ] || fail "no uninstaller in C:\\Program Files\\Zenvar"
    wine reg query "$uninstall_key" /v UninstallString </dev/null >/dev/null 2>&1 \
        || fail "no uninstall entry in the installed programs list"
}

# A clean start: an earlier run's installation is uninstalled first.
if [ -f "$program_folder/uninstall.exe" ]; then
    wine "C:\\Program Files\\Zenvar\\uninstall.exe" /S </dev/null || true
    sleep 5
fi

install_silently
echo "stale" > "$bundle/Contents/x86_64-win/left-by-an-older-version.txt"
install_silently
[ ! -e "$bundle/Contents/x86_64-win/left-by-an-older-version.txt" ] || fail "the second installation kept the older bundle's files"
bundles=$(find "$vst3_folder" -maxdepth 1 -iname 'zenvar*' | wc -l)
[ "$bundles" -eq 1 ] || fail "$bundles Zenvar bundles in the VST3 folder after installing twice"

# The Windows host-level tests, on the installed bundle; first on a missing one, which must fail
# them, so that a pass cannot come from the build's own copy.
run_host_tests() {
    ZENVAR_TEST_VST3_BUNDLE="$1" ctest --test-dir "$windows_build_dir" --no-tests=error -j "$jobs" \
        -R '^(BundleFactoryTest|Hosted|HostConformanceTest|Vst3StateEnvelope)' "${@:2}"
}
if run_host_tests 'C:\no-such-folder\Zenvar.vst3' >/dev/null 2>&1; then
    fail "the Windows host-level tests passed without a bundle: they do not load the one they are given"
fi
run_host_tests 'C:\Program Files\Common Files\VST3\Zenvar.vst3' --output-on-failure \
    || fail "the Windows host-level tests failed on the installed bundle"

demo=$(winepath -w "$scratch/demo.wav")
wine "C:\\Program Files\\Zenvar\\zenvar-split.exe" --make-demo "$demo" </dev/null \
    || fail "the installed zenvar-split.exe did not write the demonstration"
wine "C:\\Program Files\\Zenvar\\zenvar-split.exe" "$demo" --check </dev/null \
    || fail "the installed zenvar-split.exe did not split and check the demonstration with the installed bundle"
for band in 1 2 3 4; do
    [ -s "$scratch/demo.band$band.wav" ] || fail "zenvar-split.exe wrote no band $band"
done

# NSIS's uninstaller copies itself away and returns at once; its copy removes the files.
wine "C:\\Program Files\\Zenvar\\uninstall.exe" /S </dev/null || fail "the silent uninstaller ended with status $?"
for _ in $(seq 60); do
    [ -e "$program_folder" ] || [ -e "$bundle" ] || break
    sleep 1
done
[ ! -e "$bundle" ] || fail "the uninstaller left the bundle"
[ ! -e "$program_folder" ] || fail "the uninstaller left $(find "$program_folder" | tr '\n' ' ')"
if wine reg query "$uninstall_key" </dev/null >/dev/null 2>&1; then
    fail "the uninstaller left its entry in the installed programs list"
fi
echo "[windows installer] installed twice, tested, split and uninstalled"
