#!/usr/bin/env bash
# The Windows companions against a real multimedia MIDI implementation:
# Wine's winmm, which speaks to the ALSA sequencer, inside the qemu VM of
# tests/vm (Debian's kernel with Midi Through and two VirMIDI ports). The VM
# reaches the host's installed Wine through the host's root, shared
# read-only over 9p, and chroots into it; the Wine prefix is made here
# beforehand and laid into the VM through an overlay.
#   bash tests/wine/run-wine-vm.sh [BUILD_WIN_DIR]
# Runs tests/wine/vm-exchange.sh inside; exits 0 when every check passed.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$(pwd)
build=$(realpath "${1:-build-win}")
kernel=$(ls /boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1)
[ -r "$kernel" ] || { echo "run-wine-vm.sh: no kernel in /boot" >&2; exit 2; }
version=${kernel##*/vmlinuz-}
moduledir=/lib/modules/$version

# Inside the shared tree: the VM mounts a fresh /tmp of its own.
work=$build/wine-vm
rm -rf "$work"
mkdir -p "$work/root"/{bin,dev,proc,sys,modules,host}
prefix=$work/prefix
# The prefix is about 700 MB; the console log stays.
# The run's own status stays: with no server left to end, wineserver -k fails.
trap 'status=$?; WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$prefix" "$work/root"; exit $status' EXIT
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 wineboot -i </dev/null >/dev/null 2>&1
WINEPREFIX=$prefix /usr/lib/wine/wineserver -w

# What the VM needs from under the host's /tmp (see the init below).
tmp_paths=""
for path in "$source_dir" "$build"; do
  case $path in /tmp/*) tmp_paths="$tmp_paths $path" ;; esac
done

root=$work/root
cp /bin/busybox "$root/bin/busybox"
modules=(soundcore snd snd-timer snd-hrtimer snd-seq-device snd-seq "snd-seq-dummy ports=1" snd-rawmidi
         snd-seq-midi-event snd-seq-midi snd-seq-virmidi "snd-virmidi midi_devs=2"
         virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci 9pnet 9pnet_virtio netfs
         fscache 9p overlay)
: > "$root/modules/order"
for entry in "${modules[@]}"; do
  name=${entry%% *}
  file=$(find "$moduledir" \( -name "$name.ko" -o -name "${name//-/_}.ko" \) | head -n 1)
  [ -n "$file" ] || { echo "run-wine-vm.sh: module $name.ko not found in $moduledir" >&2; exit 2; }
  cp "$file" "$root/modules/$name.ko"
  echo "$entry" >> "$root/modules/order"
done

cat > "$root/init" <<EOF
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
echo "" > /proc/sys/kernel/modprobe
while read -r name options; do
  insmod "/modules/\$name.ko" \$options || echo "insmod \$name failed"
done < /modules/order
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,cache=loose hostroot /host
mount -t proc proc /host/proc
mount -t sysfs sysfs /host/sys
mount -t devtmpfs devtmpfs /host/dev
# A fresh /tmp of the VM's own hides the host's: the checkout, the build
# and the prefix, where they live under it, are laid back in at their paths.
mkdir -p /hosttmp
mount -o bind /host/tmp /hosttmp
mount -t tmpfs tmpfs /host/tmp
for path in $tmp_paths; do
  mkdir -p "/host\$path"
  mount -o bind "/hosttmp/\${path#/tmp/}" "/host\$path"
done
mkdir -p /host/dev/shm /host/tmp/upper /host/tmp/work /host/tmp/prefix
mount -t tmpfs tmpfs /host/dev/shm
mount -t overlay overlay -o lowerdir=/host$prefix,upperdir=/host/tmp/upper,workdir=/host/tmp/work /host/tmp/prefix
chroot /host /usr/bin/env -i PATH=/usr/bin:/bin HOME=/tmp WINEPREFIX=/tmp/prefix WINEDEBUG=-all \
  /bin/bash $source_dir/tests/wine/vm-exchange.sh $build
status=\$?
if [ "\$status" -eq 0 ]; then verdict='\\000'; else verdict='\\001'; fi
printf "\$verdict" | dd of=/dev/port bs=1 seek=244 count=1 2>/dev/null
poweroff -f
EOF
chmod +x "$root/init"
initramfs=$work/initramfs.gz
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1 > "$initramfs")

log=$work/console.log
set +e
timeout 1200 qemu-system-x86_64 -accel tcg,thread=single -smp 1 -m 2048 -nographic -no-reboot -nodefaults \
  -serial stdio -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -kernel "$kernel" -initrd "$initramfs" -append 'console=ttyS0 quiet panic=-1' < /dev/null | tee "$log"
qemu_status=${PIPESTATUS[0]}
set -e
summary=$(tr -d '\r' < "$log" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -n 1 || true)
echo "Wine VM: ${summary:-no verdict} (qemu status $qemu_status)"
[ -n "$summary" ] && [ "${summary#*, }" = "0 failed" ] && [ "$qemu_status" -eq 1 ]
