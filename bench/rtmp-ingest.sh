# shellcheck shell=bash
# The local RTMP ingest that the bench scripts publish to: nginx with its RTMP module on a free
# loopback port, from a config written into a folder of the caller's. Sourced, not run:
#
#   source "$(dirname "${BASH_SOURCE[0]}")/../rtmp-ingest.sh"
#   start_ingest "$tmp" compare-ffmpeg || exit 1   # sets ingest_port and ingest_pid
#
# A port found free may be taken by another process before nginx binds it. nginx then gives up
# and ends, and a connect to the port still answers (the other process does): so the ingest
# counts as up only once nginx has written its pid file, which it does after it holds its
# listening socket, and an nginx that ended or never got there is tried again on a fresh port.

ingest_module=/usr/lib/nginx/modules/ngx_rtmp_module.so
ingest_nginx=$(command -v nginx || echo /usr/sbin/nginx)

# Whether something listens on 127.0.0.1:PORT (bash's /dev/tcp tells).
ingest_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# A loopback port nothing listens on now, or nothing.
ingest_free_port() {
  local candidate
  for _ in $(seq 50); do
    candidate=$((20000 + RANDOM % 30000))
    ingest_answers "$candidate" || { echo "$candidate"; return; }
  done
}

# Starts nginx with DIR as its folder (config, pid file, logs); on success sets ingest_port and
# ingest_pid and answers 0. Otherwise says why on standard error, as WHO, and answers 1.
start_ingest() {  # DIR WHO
  local dir=$1 who=$2 port
  for _ in 1 2 3 4 5; do
    port=$(ingest_free_port)
    [[ -n $port ]] || continue
    rm -f "$dir/nginx.pid" "$dir/error.log"
    cat >"$dir/nginx.conf" <<CONF
load_module $ingest_module;
daemon off;
master_process off;
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/error.log warn;
events { worker_connections 64; }
rtmp { server { listen 127.0.0.1:$port; chunk_size 4096; application live { live on; } } }
CONF
    "$ingest_nginx" -p "$dir" -e "$dir/error.log" -c "$dir/nginx.conf" >"$dir/nginx.out" 2>&1 \
      </dev/null &
    ingest_pid=$!
    # nginx tries a taken port for a few seconds before it gives up.
    for _ in $(seq 300); do
      kill -0 "$ingest_pid" 2>/dev/null || break
      if [[ -s $dir/nginx.pid ]] && ingest_answers "$port"; then
        ingest_port=$port
        return 0
      fi
      sleep 0.05
    done
    kill "$ingest_pid" 2>/dev/null || true
    wait "$ingest_pid" 2>/dev/null || true
    echo "$who: the RTMP ingest could not listen on port $port; trying another" >&2
  done
  echo "$who: the RTMP ingest (nginx) did not start:" >&2
  cat "$dir/error.log" "$dir/nginx.out" >&2 2>/dev/null || true
  return 1
}
