#!/usr/bin/env bash
# What players download:
#   - scripts/release.sh, run twice on the same commit in two different folders at two different
#     times, gives the same bytes, unsigned and signed with the same key (a throwaway self-signed
#     certificate made here); the signatures verify, and a signed .exe is the unsigned build;
#   - the archives hold both programs, the launchers and the guide;
#   - the Linux programs need nothing of the machine (no interpreter, no shared library) and run in
#     an empty root; the .exe files pass their checks;
#   - a release signed and timestamped by a time-stamping authority (openssl's, on the loopback)
#     still verifies after the signing certificate has expired, and is the unsigned build;
#   - each .exe's header carries the time of the last commit;
#   - under Wine, the launchers unpacked into a folder with a Chinese name, started from another
#     working folder, install and then restore the text, and keep the window open at the end; a
#     launcher alone in a folder says, in English that any console shows, that the program is
#     missing, waits for a key and ends with a non-zero status;
#   - in a terminal (tmux), each Linux desktop launcher, run from another folder as a desktop runs
#     it, installs or restores and waits for Enter;
#   - the guide says what a player must do first: unblock the zip, extract it all, where to put it.
#   tests/release/release_test.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
. scripts/wine.sh
wine_environment "$work/wine"
tsa_pid=""
socket="ouo-release-$$"
cleanup() {
  if [ -n "$tsa_pid" ]; then kill "$tsa_pid" 2>/dev/null || true; fi
  tmux -L "$socket" kill-server 2>/dev/null || true
  wine_stop
  if mountpoint -q "$work/root/proc"; then umount "$work/root/proc"; fi
  rm -rf "$work"
}
trap cleanup EXIT
. tests/support/checks.sh

version=$(sed -n 's/^project(ouo_patch VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
zip_name="ouo-patch-$version-windows-x64.zip"
tar_name="ouo-patch-$version-linux-x86_64.tar.gz"
unzip_to() { /usr/bin/python3 -c "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])" "$1" "$2"; }

# Two clones of the commit, at different depths, built a few seconds apart.
first="$work/first" second="$work/second/elsewhere/ouo-patch"
git clone -q . "$first"
git clone -q . "$second"
(cd "$first" && scripts/release.sh >/dev/null 2>&1)
sleep 2
(cd "$second" && scripts/release.sh >/dev/null 2>&1)
echo "unsigned build:"
sed 's/^/  /' "$first/dist/SHA256SUMS"
check "two unsigned builds of $(git rev-parse --short HEAD) are bit for bit the same" \
  "cmp -s '$first/dist/SHA256SUMS' '$second/dist/SHA256SUMS'"
check "SHA256SUMS holds the archives' sums" "(cd '$first/dist' && sha256sum --quiet -c SHA256SUMS)"
mv "$first/dist" "$work/unsigned"

# Signed with a throwaway certificate, as a maintainer signs with a real one.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj "/CN=ouo-patch test signer" -addext "extendedKeyUsage=codeSigning" >/dev/null 2>&1
openssl pkcs12 -export -out "$work/signing.pfx" -inkey "$work/key.pem" -in "$work/cert.pem" \
  -passout pass:test-password
for clone in "$first" "$second"; do
  (cd "$clone" && OUO_SIGNING_PFX="$work/signing.pfx" OUO_SIGNING_PASSWORD=test-password \
    scripts/release.sh >/dev/null 2>&1)
done
check "two signed builds are bit for bit the same" \
  "cmp -s '$first/dist/SHA256SUMS' '$second/dist/SHA256SUMS'"
mkdir -p "$work/signed" "$work/own"
unzip_to "$first/dist/$zip_name" "$work/signed"
unzip_to "$work/unsigned/$zip_name" "$work/own"
for program in ouo-patch ouo-restore; do
  check "$program.exe is signed, and its signature verifies" \
    "osslsigncode verify -CAfile '$work/cert.pem' -in '$work/signed/$program.exe' >/dev/null 2>&1"
  check "the signed $program.exe is the unsigned build" \
    "bash scripts/compare_signed.sh '$work/signed/$program.exe' '$work/own/$program.exe' >/dev/null"
done

# Timestamped by a local authority, as a maintainer's release is by a public one: after the
# signing certificate has expired (in two days), only the timestamped signature still verifies.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/tsa.key" -out "$work/tsa.pem" -days 3650 \
  -subj "/CN=ouo-patch test TSA" -addext "extendedKeyUsage=critical,timeStamping" >/dev/null 2>&1
echo 01 >"$work/tsa.serial"
cat >"$work/tsa.cnf" <<TSA
[ tsa ]
default_tsa = test_tsa
[ test_tsa ]
serial = $work/tsa.serial
signer_cert = $work/tsa.pem
certs = $work/tsa.pem
signer_key = $work/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
TSA
# exec: the coprocess is the server itself, so that killing it ends the server.
coproc tsa { exec /usr/bin/python3 tests/release/tsa_server.py "$work/tsa.cnf"; }
tsa_pid=$tsa_PID
read -r tsa_port <&"${tsa[0]}"
(cd "$first" && OUO_SIGNING_PFX="$work/signing.pfx" OUO_SIGNING_PASSWORD=test-password \
  OUO_TIMESTAMP_URL="http://127.0.0.1:$tsa_port/" scripts/release.sh >/dev/null 2>&1)
mkdir -p "$work/stamped"
unzip_to "$first/dist/$zip_name" "$work/stamped"
after_expiry=$(($(date +%s) + 30 * 86400))
for program in ouo-patch ouo-restore; do
  check "$program.exe, timestamped, verifies after its certificate has expired" \
    "osslsigncode verify -CAfile '$work/cert.pem' -TSA-CAfile '$work/tsa.pem' -time $after_expiry -in '$work/stamped/$program.exe' >/dev/null 2>&1"
  check "$program.exe, signed without a timestamp, does not verify after it has expired" \
    "! osslsigncode verify -CAfile '$work/cert.pem' -time $after_expiry -in '$work/signed/$program.exe' >/dev/null 2>&1"
  check "the timestamped $program.exe is the unsigned build" \
    "bash scripts/compare_signed.sh '$work/stamped/$program.exe' '$work/own/$program.exe' >/dev/null"
done
kill "$tsa_pid"
tsa_pid=""

mkdir -p "$work/linux"
tar -C "$work/linux" -xzf "$work/unsigned/$tar_name"
folder="$work/linux/ouo-patch-$version"
for program in ouo-patch ouo-restore; do
  check "the Linux $program asks for no interpreter" "! readelf -l '$folder/$program' | grep -q INTERP"
  check "the Linux $program needs no shared library" "! readelf -d '$folder/$program' | grep -q NEEDED"
done
check "the Linux archive holds the guide" "[ -s '$folder/使用說明.txt' ]"
for launcher in 安裝中文.desktop 還原英文.desktop; do
  check "the Linux archive holds $launcher, executable and valid" \
    "[ -x '$folder/$launcher' ] && desktop-file-validate '$folder/$launcher'"
done
if [ "$(id -u)" -eq 0 ]; then
  # An empty root: the programs, /proc, and nothing else.
  mkdir -p "$work/root/tools" "$work/root/proc"
  cp "$folder/ouo-patch" "$folder/ouo-restore" "$work/root/tools/"
  mount --bind /proc "$work/root/proc"
  patch_said=$(env -i /usr/sbin/chroot "$work/root" /tools/ouo-patch </dev/null 2>&1 || true)
  restore_said=$(env -i /usr/sbin/chroot "$work/root" /tools/ouo-restore </dev/null 2>&1 || true)
  umount "$work/root/proc"
  check "the Linux programs run in an empty root" \
    "grep -q '在下面輸入Quorlan Games路徑' <<<\"\$patch_said\" && grep -q '在下面輸入Quorlan Games路徑' <<<\"\$restore_said\""
else
  echo "not run in an empty root: that needs root"
fi

windows="$work/d/下載/ouo-patch"
mkdir -p "$windows"
unzip_to "$work/unsigned/$zip_name" "$windows"
for file in ouo-patch.exe ouo-restore.exe 安裝中文.cmd 還原英文.cmd 使用說明.txt; do
  check "the Windows archive holds $file" "[ -s '$windows/$file' ]"
done
for program in ouo-patch ouo-restore; do
  headers=$(x86_64-w64-mingw32-objdump -p "$windows/$program.exe")
  check "$program.exe carries the time of the last commit in its header" \
    "grep -q \"Time/Date.*\$(LC_ALL=C date -d @\"\$(git log -1 --format=%ct)\" '+%b %e %H:%M:%S %Y')\" <<<\"\$headers\""
  check "the released $program.exe passes its checks" \
    "bash tests/release/check_exe.sh '$windows/$program.exe' '$version'"
done

# The launchers under Wine: the game on D:, the download unpacked in D:\下載\ouo-patch, cmd started
# in a working folder on another drive. The line break on standard input ends the pause.
wine_start no-z
add_drive "$WINEPREFIX" d "$work/d"
add_drive "$WINEPREFIX" w "$work/w"
mkdir -p "$work/w/elsewhere"
make_game "$work/d/Quorlan Games" original
printf 'new text' >"$windows/LocalizedText_en_us.bin"
# Runs the launcher $1 (Windows path text below D:\) from the working folder on W:.
launch() {
  (cd "$work/w/elsewhere" && printf '\r\n' |
    LC_ALL=C.UTF-8 wine64 cmd /c "D:\\$1" 2>&1)
}
said=$(launch '下載\ouo-patch\安裝中文.cmd') || true
check "安裝中文.cmd installs the text and waits for a key" \
  "grep -q '完成嘍OuO' <<<\"\$said\" && grep -qi 'press any key' <<<\"\$said\" && [ \"\$(cat \"\$(game_file '$work/d/Quorlan Games')\")\" = 'new text' ]"
said=$(launch '下載\ouo-patch\還原英文.cmd') || true
check "還原英文.cmd puts the original back and waits for a key" \
  "grep -q '還原完成嘍OuO' <<<\"\$said\" && grep -qi 'press any key' <<<\"\$said\" && [ \"\$(cat \"\$(game_file '$work/d/Quorlan Games')\")\" = original ]"

# A launcher run from inside the zip, or after an antivirus took the program away: alone in its
# folder, it says so and waits, and its status is not 0.
for launcher in 安裝中文.cmd 還原英文.cmd; do
  program=$([ "$launcher" = 安裝中文.cmd ] && echo ouo-patch.exe || echo ouo-restore.exe)
  mkdir -p "$work/d/只有啟動器"
  cp "$windows/$launcher" "$work/d/只有啟動器/"
  status=0
  said=$(launch "只有啟動器\\$launcher") || status=$?
  check "$launcher alone says that $program is missing, waits for a key, and fails" \
    "grep -q '$program is not in this folder' <<<\"\$said\" && grep -q 'Extract All' <<<\"\$said\" && grep -qi 'press any key' <<<\"\$said\" && [ $status -ne 0 ]"
  rm -rf "$work/d/只有啟動器"
done
wine_stop

# The Linux launchers, run as a desktop runs them (tests/release/desktop_exec.py) in a terminal,
# from another working folder: each does its work, then waits for Enter.
mkdir -p "$work/deck/prefix/dosdevices" "$work/deck/elsewhere"
make_game "$work/deck/c/Quorlan Games" original
add_drive "$work/deck/prefix" c "$work/deck/c"
printf 'new text' >"$folder/LocalizedText_en_us.bin"
tmux() { command tmux -L "$socket" "$@"; }
for launcher in 安裝中文.desktop 還原英文.desktop; do
  expected=$([ "$launcher" = 安裝中文.desktop ] && echo '完成嘍OuO' || echo '還原完成嘍OuO')
  after=$([ "$launcher" = 安裝中文.desktop ] && echo 'new text' || echo original)
  tmux new-session -d -s launcher -x 120 -y 30 -c "$work/deck/elsewhere" \
    "env LANG=C.UTF-8 WINEPREFIX='$work/deck/prefix' XDG_DATA_HOME='$work/deck/user data' /usr/bin/python3 '$PWD/tests/release/desktop_exec.py' '$folder/$launcher'; echo launcher ended; sleep 60"
  shown=""
  for _ in $(seq 100); do
    shown=$(tmux capture-pane -p -t launcher)
    grep -q '按 Enter 關閉這個視窗' <<<"$shown" && break
    sleep 0.1
  done
  sleep 0.5
  waits=$(grep -c 'launcher ended' <<<"$(tmux capture-pane -p -t launcher)" || true)
  tmux send-keys -t launcher Enter
  for _ in $(seq 50); do
    tmux capture-pane -p -t launcher | grep -q 'launcher ended' && break
    sleep 0.1
  done
  ended=$(tmux capture-pane -p -t launcher)
  tmux kill-session -t launcher
  check "$launcher shows $expected, waits for Enter, and ends on it" \
    "grep -q '$expected' <<<\"\$shown\" && [ $waits -eq 0 ] && grep -q 'launcher ended' <<<\"\$ended\" && [ \"\$(cat \"\$(game_file '$work/deck/c/Quorlan Games')\")\" = '$after' ]"
done

# What the guide tells a player to do first, and where not to put the tool.
guide=doc/使用說明.txt
for statement in 解除封鎖 解壓縮全部 不是內部或外部命令 'C:\遊戲工具\ouo-patch' 受控資料夾存取權 \
  安裝中文.desktop 桌面模式; do
  check "the guide says: $statement" "grep -qF '$statement' '$guide'"
done

checks_done
