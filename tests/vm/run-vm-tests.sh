#!/usr/bin/env bash
# Runs the real-ALSA test programs inside a qemu VM that boots Debian's own
# kernel with the sequencer, Midi Through (snd-seq-dummy), two VirMIDI raw
# devices (snd-virmidi) and a serial MIDI port looped back by qemu
# (snd-serial-u16550). The build machine's kernel has no sound support.
#
# usage: run-vm-tests.sh [--kernel VMLINUZ] [--work DIR] [--tool PROGRAM]... [--usb] TEST_PROGRAM...
#   --kernel  the kernel to boot (default: the newest /boot/vmlinuz-*); its
#             modules come from /lib/modules/<its version>
#   --work    where the initramfs and the console log go (default: a temporary directory)
#   --tool    a program of ours to put in /bin of the VM (terminal companions)
#   --usb     a USB MIDI interface as well: dummy_hcd joins a virtual host
#             controller to a device controller, where a configfs gadget
#             with the USB MIDI function (4 cables) stands; snd-usb-audio
#             enumerates it like any class-compliant interface. The gadget's
#             own raw MIDI device is the far end of its cables.
# Each TEST_PROGRAM is a GoogleTest program; they run one after the other
# and the VM ends with the line "N passed, N failed" (test cases). The
# script exits 0 only when that line says 0 failed and at least 1 passed.
set -euo pipefail

kernel=""
work=""
tools=()
tests=()
usb=no
while [ $# -gt 0 ]; do
  case "$1" in
    --kernel) kernel=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --tool) tools+=("$2"); shift 2 ;;
    --usb) usb=yes; shift ;;
    *) tests+=("$1"); shift ;;
  esac
done
[ ${#tests[@]} -gt 0 ] || { echo "run-vm-tests.sh: no test programs given" >&2; exit 2; }
if [ -z "$kernel" ]; then
  kernel=$(ls /boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1)
fi
[ -r "$kernel" ] || { echo "run-vm-tests.sh: no readable kernel ($kernel)" >&2; exit 2; }
version=${kernel##*/vmlinuz-}
moduledir=/lib/modules/$version
[ -d "$moduledir" ] || { echo "run-vm-tests.sh: no modules in $moduledir" >&2; exit 2; }
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
root=$work/root
rm -rf "$root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,tests,modules,usr/share}

# Copies a program and every library that ldd names (and the loader) to the
# same paths inside the VM.
copy_with_libraries() {
  local program=$1 target=$2
  local libraries library
  cp -L "$program" "$root$target"
  # Debug information only makes the image bigger and the boot slower.
  strip --strip-debug "$root$target" 2>/dev/null || true
  libraries=$(ldd "$program" 2>/dev/null | grep -o '/[^ ]*' || true)
  for library in $libraries; do
    [ -e "$root$library" ] && continue
    mkdir -p "$root$(dirname "$library")"
    cp -L "$library" "$root$library"
  done
}

cp /bin/busybox "$root/bin/busybox"
for tool in aconnect aseqdump amidi aplaymidi arecordmidi; do
  copy_with_libraries "$(command -v "$tool")" "/bin/$tool"
done
for tool in "${tools[@]}"; do
  copy_with_libraries "$tool" "/bin/$(basename "$tool")"
done
for test in "${tests[@]}"; do
  copy_with_libraries "$test" "/tests/$(basename "$test")"
done
# libasound reads alsa.conf and the files it includes; the use-case
# descriptions are not needed.
mkdir -p "$root/usr/share/alsa"
(cd /usr/share/alsa && find . -path ./ucm -prune -o -path ./ucm2 -prune -o -print | cpio -pdm --quiet "$root/usr/share/alsa")

# The modules in load order, with their options.
modules=(soundcore snd snd-timer snd-hrtimer snd-seq-device snd-seq "snd-seq-dummy ports=1" snd-rawmidi)
if [ "$usb" = yes ]; then
  modules=(usb-common usbcore udc-core dummy_hcd "${modules[@]}"
           configfs libcomposite usb_f_midi mc snd-pcm snd-usbmidi-lib snd-hwdep snd-usb-audio)
fi
# Every module with the kernel's default parameters, as on users' machines:
# snd-seq-midi reads a hardware port's input through a raw MIDI buffer of
# 4 KiB, which USB overruns unseen; the backend records hardware ports from
# their raw MIDI devices instead.
modules+=(snd-seq-midi-event snd-seq-midi snd-seq-virmidi "snd-virmidi midi_devs=2")
: > "$root/modules/order"
for entry in "${modules[@]}"; do
  name=${entry%% *}
  file=$(find "$moduledir" -name "$name.ko" | head -n 1)
  [ -n "$file" ] || { echo "run-vm-tests.sh: module $name.ko not found in $moduledir" >&2; exit 2; }
  cp "$file" "$root/modules/"
  echo "$entry" >> "$root/modules/order"
done

# A hardware-style port as well: snd-serial-u16550 on the second UART,
# whose bytes qemu writes to a unix socket where a host process sends them
# straight back, a cable from MIDI Out to MIDI In. A stream keeps every
# byte however late either side reads (a UDP loop drops datagrams, one per
# byte, when qemu falls behind). qemu's UART is faster than MIDI, so only
# paced traffic passes it whole, as with a real interface.
serial_module=$(find "$moduledir" -name snd-serial-u16550.ko | head -n 1)
[ -n "$serial_module" ] && cp "$serial_module" "$root/modules/"
cable_socket=$work/serial-cable.sock
rm -f "$cable_socket"

cat > "$root/init" <<'EOF'
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin HOME=/tmp TMPDIR=/tmp
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
echo "" > /proc/sys/kernel/modprobe
while read -r name options; do
  insmod "/modules/$name.ko" $options || echo "insmod $name failed"
done < /modules/order
if [ -e /modules/snd-serial-u16550.ko ]; then
  for device in /sys/bus/pnp/drivers/serial/*:*; do
    grep -q "io 0x2f8" "$device/resources" && basename "$device" > /sys/bus/pnp/drivers/serial/unbind
  done
  insmod /modules/snd-serial-u16550.ko port=0x2f8 irq=3 || echo "insmod snd-serial-u16550 failed"
fi
if [ -e /modules/usb_f_midi.ko ]; then
  # The gadget: one USB MIDI function with 4 cables on the device controller.
  mount -t configfs configfs /sys/kernel/config
  gadget=/sys/kernel/config/usb_gadget/midi
  mkdir -p $gadget/strings/0x409 $gadget/configs/c.1 $gadget/functions/midi.cable
  echo 0x1d6b > $gadget/idVendor
  echo 0x0104 > $gadget/idProduct
  echo "MIDI Gadget" > $gadget/strings/0x409/product
  echo 4 > $gadget/functions/midi.cable/in_ports
  echo 4 > $gadget/functions/midi.cable/out_ports
  ln -s $gadget/functions/midi.cable $gadget/configs/c.1/
  echo dummy_udc.0 > $gadget/UDC
  # snd-usb-audio enumerates it within about a second, as a card of the host
  # controller's (the gadget's own card hangs off dummy_udc.0).
  usb_card() { for card in /sys/class/sound/card*; do readlink -f $card/device; done | grep -q dummy_hcd; }
  for i in $(seq 100); do usb_card && break; sleep 0.1; done
  usb_card || echo "snd-usb-audio did not take the USB MIDI gadget"
fi

passed=0
failed=0
for test in /tests/*; do
  echo "=== $test"
  timeout 300 "$test" --gtest_color=no < /dev/null > /tmp/test.log 2>&1
  status=$?
  cat /tmp/test.log
  ok=$(grep -c '^\[       OK \]' /tmp/test.log)
  bad=$(grep -cE '^\[  FAILED  \] .* \([0-9]+ ms\)$' /tmp/test.log)
  # A crash or a time-out leaves no verdict line for the case that ran.
  if [ "$status" -ne 0 ] && [ "$bad" -eq 0 ]; then
    echo "=== $test ended with status $status"
    bad=1
  fi
  passed=$((passed + ok))
  failed=$((failed + bad))
done
echo "$passed passed, $failed failed"
# isa-debug-exit: qemu ends with status (value << 1) | 1.
if [ "$failed" -eq 0 ]; then verdict='\000'; else verdict='\001'; fi
printf "$verdict" | dd of=/dev/port bs=1 seek=244 count=1 2>/dev/null
poweroff -f
EOF
chmod +x "$root/init"

initramfs=$work/initramfs.gz
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1 > "$initramfs")
echo "initramfs: $(du -h "$initramfs" | cut -f1), kernel $version"

# One emulated CPU, but two with USB, as user machines have several cores:
# USB delivers a burst from kernel workers that do not yield. With
# thread=single the two still take turns, never in parallel. The kernel
# skips its check of the timer interrupt (no_timer_check), which a starved
# emulated CPU fails at boot ("IO-APIC + timer doesn't work").
cpus=1
[ "$usb" = yes ] && cpus=2
log=$work/console.log
# The cable: connects once qemu listens, and echoes until qemu ends.
python3 - "$cable_socket" <<'PYTHON' &
import socket, sys, time
for attempt in range(600):
    try:
        cable = socket.socket(socket.AF_UNIX)
        cable.connect(sys.argv[1])
        break
    except OSError:
        time.sleep(0.05)
else:
    sys.exit("run-vm-tests.sh: the serial cable found no qemu")
while data := cable.recv(4096):
    cable.sendall(data)
PYTHON
cable_pid=$!
set +e
timeout 900 qemu-system-x86_64 -accel tcg,thread=single -smp $cpus -m 1024 -nographic -no-reboot -nodefaults \
  -serial stdio -chardev socket,id=cable,path=$cable_socket,server=on,wait=off \
  -serial chardev:cable -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
  -kernel "$kernel" -initrd "$initramfs" -append 'console=ttyS0 quiet panic=-1 no_timer_check' < /dev/null | tee "$log"
qemu_status=${PIPESTATUS[0]}
kill "$cable_pid" 2>/dev/null
wait "$cable_pid" 2>/dev/null
set -e

summary=$(tr -d '\r' < "$log" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -n 1 || true)
if [ -z "$summary" ]; then
  echo "run-vm-tests.sh: the VM gave no verdict (qemu status $qemu_status)"
  exit 1
fi
echo "VM: $summary (qemu status $qemu_status)"
passed=${summary%% passed*}
failed=${summary#*, }
failed=${failed%% failed}
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ] && [ "$qemu_status" -eq 1 ]
