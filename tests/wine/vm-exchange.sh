#!/usr/bin/env bash
# Runs inside the VM of run-wine-vm.sh, in the host's root: the Windows
# companions under wine64 over Wine's winmm and the real ALSA sequencer.
#   vm-exchange.sh BUILD_WIN_DIR
# Ends with "N passed, N failed".
set -u
build=$1
wine=/usr/lib/wine/wine64
ferrowick=$build/ferrowick/cli/ferrowick-cli.exe
loopwarden=$build/loopwarden/cli/loopwarden-cli.exe
sample=$build/ferrowick/sample-korvel-presets.mid
passed=0
failed=0
check() {
  if [ "$2" = ok ]; then echo "PASS $1"; passed=$((passed + 1)); else echo "FAIL $1"; failed=$((failed + 1)); fi
}

# The port number that the companions give NAME in SECTION (Input, Output).
port_of() {
  "$wine" "$ferrowick" ports 2>/dev/null | tr -d '\r' |
    awk -v section="$1" -v name="$2" '/^Input ports/ {s = "Input"} /^Output ports/ {s = "Output"}
                                      s == section && index($0, name) {print $1; exit}'
}

"$wine" "$ferrowick" ports
through_out=$(port_of Output "Midi Through Port-0")
through_in=$(port_of Input "Midi Through Port-0")
virmidi_out=$(port_of Output "VirMIDI 0-0")
virmidi_in=$(port_of Input "VirMIDI 0-0")
echo "Midi Through: out $through_out, in $through_in; VirMIDI 0-0: out $virmidi_out, in $virmidi_in"
[ -n "$through_out" ] && [ -n "$through_in" ] && [ -n "$virmidi_out" ] && [ -n "$virmidi_in" ]
check "winmm lists Midi Through and VirMIDI both ways" "$([ $? -eq 0 ] && echo ok)"

# 0. The port layer's header contract on winmm, over Midi Through (the test
# skips itself where winmm has no such port; here it must run). Judged by
# GoogleTest's own summary where Wine crashes (139) after the program's end.
"$wine" "$build/tests/ports/ports_winmm_header_contract_tests.exe" > /tmp/contract.log 2>&1
status=$?
tr -d '\r' < /tmp/contract.log | grep -E '^\[  (PASSED|FAILED|SKIPPED) ' || tr -d '\r' < /tmp/contract.log | tail -n 20
check "the header contract is kept on winmm (status $status)" \
  "$(tr -d '\r' < /tmp/contract.log | grep -qx '\[  PASSED  \] 1 test\.' &&
     ! grep -q 'SKIPPED' /tmp/contract.log && { [ $status -eq 0 ] || [ $status -eq 139 ]; } && echo ok)"

# 1. The loopback test over Midi Through. Shown, not counted: Wine 8's
# winmm hands each long message to the sequencer as one event, and the
# kernel cannot deliver 131,078 bytes in one event to a client's input
# (ENOMEM), so nothing comes back under Wine. Real Windows drivers do not
# work that way.
"$wine" "$loopwarden" --out "$through_out" --in "$through_in" > /tmp/loopwarden.log 2>&1
status=$?
tr -d '\r' < /tmp/loopwarden.log | tail -n 2
echo "INFO loopwarden-cli.exe over Midi Through: status $status"

# 2. Sending into VirMIDI arrives byte for byte at its raw device.
"$wine" "$ferrowick" convert "$sample" /tmp/sample.syx > /dev/null 2>&1
amidi -p hw:0,0 -r /tmp/arrived.raw &
reader=$!
printf '\n' | "$wine" "$ferrowick" send "$sample" --out "$virmidi_out" --channel 1 > /tmp/send.log 2>&1
status=$?
sleep 1
kill $reader
wait $reader 2>/dev/null
size=$(stat -c %s /tmp/sample.syx)
# After the 17 All Notes Off messages (51 bytes) that opening the port sends.
tail -c "$size" /tmp/arrived.raw | cmp -s - /tmp/sample.syx
same=$?
echo "send: status $status, $(stat -c %s /tmp/arrived.raw) bytes arrived for $size SysEx bytes"
tr -d '\r' < /tmp/send.log | tail -n 2
# Status 139 is Wine crashing in this VM after the program has ended, at
# times; the program's own "Sent." then stands for its status.
reported=1
if [ $status -eq 0 ] || { [ $status -eq 139 ] && tr -d '\r' < /tmp/send.log | grep -qx 'Sent\.'; }; then
  reported=0
fi
check "ferrowick-cli.exe send arrives byte for byte (amidi -r)" \
  "$([ $reported -eq 0 ] && [ $same -eq 0 ] && [ "$(stat -c %s /tmp/arrived.raw)" -eq $((size + 51)) ] && echo ok)"

# 3. What amidi -s sends is received and saved whole.
"$wine" "$ferrowick" receive --verbose --in "$virmidi_in" -o /tmp/received.mid > /tmp/receive.log 2>&1 &
receiver=$!
for _ in $(seq 60); do
  grep -q "waiting for sysex data" /tmp/receive.log 2>/dev/null && break
  sleep 0.5
done
# With a pause between the messages, as an instrument leaves them: Wine's
# driver drops what arrives while no buffer is queued.
amidi -p hw:0,0 -s /tmp/sample.syx -i 100
wait $receiver
status=$?
tr -d '\r' < /tmp/receive.log | tail -n 3
"$wine" "$ferrowick" convert /tmp/received.mid /tmp/received.syx > /dev/null 2>&1
cmp -s /tmp/received.syx /tmp/sample.syx
same=$?
# Status 139 is Wine crashing after the program's end, at times: the
# program's own "Saved ..." line then stands for its status. Any other
# failing status fails, complete file or not.
reported=1
if [ $status -eq 0 ] || { [ $status -eq 139 ] && tr -d '\r' < /tmp/receive.log | grep -q "^Saved '"; }; then
  reported=0
fi
check "ferrowick-cli.exe receive saves what amidi -s sent (status $status)" \
  "$([ $reported -eq 0 ] && [ $same -eq 0 ] && echo ok)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
