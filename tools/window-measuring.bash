# What tools/measure-first-window and tools/measure-cpu share (sourced, not run): a virtual X
# display of their own, the floor program built from tools/first_window_floor.c, launching a
# window and timing its mapping, and reading a process's CPU time, memory and libraries.
# The caller sets `tool` (its name, for messages) and `work` (a scratch folder it removes), and
# calls measuring_cleanup from its EXIT trap.

xvfb_pid=
xev_pid=
launched_pid=
# Where the floor program is built.
floor_binary=

fail() {
  echo "$tool: $*" >&2
  if [[ -s $work/launched.log ]]; then
    echo "--- the last program's output:" >&2
    cat "$work/launched.log" >&2
  fi
  exit 1
}

# Asks a process to end, and makes it after two seconds.
stop_process() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 20); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$tool: pid $pid ignored SIGTERM; killing it" >&2
    kill -KILL "$pid" 2>/dev/null
  fi
  wait "$pid" 2>/dev/null || true
  return 0
}

measuring_cleanup() {
  set +e
  [[ -n $launched_pid ]] && stop_process "$launched_pid"
  [[ -n $xev_pid ]] && stop_process "$xev_pid"
  [[ -n $xvfb_pid ]] && stop_process "$xvfb_pid"
  return 0
}

need_tools() {
  local program
  for program in "$@"; do
    command -v "$program" >/dev/null || { echo "$tool: $program is not installed" >&2; exit 2; }
  done
}

# Builds the floor program with the C compiler and SDL2's own flags.
build_floor() {
  local source
  source="$(dirname "${BASH_SOURCE[0]}")/first_window_floor.c"
  floor_binary=$work/first-window-floor
  need_tools cc pkg-config
  # shellcheck disable=SC2046 # the flags are words
  cc -O2 -o "$floor_binary" "$source" $(pkg-config --cflags --libs sdl2) 2>"$work/floor-build.log" ||
    { cat "$work/floor-build.log" >&2; fail "the floor program did not build"; }
}

# A free display, chosen by the server itself, without a GPU (Xvfb draws in memory).
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.05
  done
  [[ -s $work/display ]] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
  export DISPLAY
}

# Microseconds of the wall clock, without starting a process.
now_us() { echo $((${EPOCHREALTIME/./})); }

launched_alive() { [[ -n $launched_pid ]] && kill -0 "$launched_pid" 2>/dev/null; }

# Reads xev's report and writes one line per window mapped: the moment it was read and the
# window's id.
stamp_maps() {
  local line mapped=0 at=''
  while IFS= read -r line; do
    case $line in
      MapNotify*)
        mapped=1
        at=${EPOCHREALTIME/./}
        ;;
      *" window 0x"*)
        if ((mapped)) && [[ $line =~ window\ (0x[0-9a-f]+) ]]; then
          echo "$at ${BASH_REMATCH[1]}"
          mapped=0
        fi
        ;;
    esac
  done
}

# Starts `title` COMMAND... and sets launched_pid, launched_window and startup_ms: the
# milliseconds from the command to the mapping of its window titled `title` (a video driver may
# make and drop windows of its own on the way). A watcher on the root window's children, started
# beforehand, notes every mapping as it happens.
launch_window() {
  local title=$1
  shift
  : >"$work/maps"
  xev -root -event substructure 2>/dev/null > >(stamp_maps >"$work/maps") &
  xev_pid=$!
  # The watcher's own start-up (a tenth of a second) is not part of the figure.
  sleep 0.5
  kill -0 "$xev_pid" 2>/dev/null || fail "xev could not watch the display"

  local start window='' id='' mapped
  start=$(now_us)
  "$@" >"$work/launched.log" 2>&1 &
  launched_pid=$!
  until [[ -n $window ]] && grep -q " $id\$" "$work/maps"; do
    launched_alive || fail "$1 ended before showing a window"
    (($(now_us) - start < 20000000)) || fail "no window titled $title after 20 s"
    sleep 0.05
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) || true
    [[ -n $window ]] && id=$(printf '0x%x' "$window")
  done
  mapped=$(grep " $id\$" "$work/maps" | head -n 1 | cut -d' ' -f1)
  stop_process "$xev_pid"
  xev_pid=
  startup_ms=$(((mapped - start) / 1000))
  launched_window=$window
}

stop_launched() {
  stop_process "$launched_pid"
  launched_pid=
}

# utime + stime of the whole process (all its threads), in clock ticks. The command name may
# hold spaces, so the fields are counted from after its closing parenthesis.
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat") || return 1
  stat=${stat##*) }
  local -a fields
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

# Shares of one core in percent over the next `seconds` seconds, of each process given:
# "SHARE1 SHARE2 ...".
cpu_shares() {
  local seconds=$1
  shift
  local hz t0 t1 pid
  local -a before=() after=()
  hz=$(getconf CLK_TCK)
  for pid in "$@"; do before+=("$(cpu_ticks "$pid")") || return 1; done
  t0=$(now_us)
  sleep "$seconds"
  for pid in "$@"; do after+=("$(cpu_ticks "$pid")") || return 1; done
  t1=$(now_us)
  local i out=()
  for i in "${!before[@]}"; do
    out+=("$(awk -v d=$((after[i] - before[i])) -v hz="$hz" -v dt=$((t1 - t0)) \
      'BEGIN { printf "%.2f", 100 * d / hz / (dt / 1e6) }')")
  done
  echo "${out[*]}"
}

# Resident memory of a process in kilobytes.
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# Which renderer and sound driver a running process uses, as far as its mapped libraries tell:
# SDL's only renderers on this system besides its software one draw through OpenGL.
drivers_of() {
  local maps renderer sound
  maps=$(awk '{ print $6 }' "/proc/$1/maps" | sort -u)
  if grep -q -E '/(libGLX?[_.]|libEGL|[a-z0-9_]+_dri\.so)' <<<"$maps"; then
    renderer="OpenGL loaded ($(grep -o -E '[a-z0-9_]+_dri\.so|libGLX_[a-z]+|libLLVM[^/]*\.so' \
      <<<"$maps" | sed 's/\.so.*//' | sort -u | tr '\n' ' ' | sed 's/ $//'))"
  else
    renderer="SDL's software renderer (no OpenGL library loaded)"
  fi
  if [[ -n ${SDL_AUDIODRIVER:-} ]]; then
    sound="SDL_AUDIODRIVER=$SDL_AUDIODRIVER"
  elif grep -q libpipewire <<<"$maps"; then
    sound="pipewire (SDL's choice)"
  elif grep -q libpulse <<<"$maps"; then
    sound="pulseaudio (SDL's choice)"
  elif grep -q libasound <<<"$maps"; then
    sound="alsa (SDL's choice)"
  else
    sound="SDL's choice (no sound server library loaded)"
  fi
  echo "renderer: $renderer; sound: $sound"
}

# The median of the numbers given, one an argument (the lower middle one of an even count).
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

joined() {
  local IFS=,
  echo "$*"
}
