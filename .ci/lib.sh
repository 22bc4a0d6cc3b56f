# Helpers of the CI scripts: install missing Debian packages, time a step.

# apt_need PACKAGE...: installs those of the packages that are not installed.
apt_need() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# timed LABEL COMMAND...: runs the command and prints how long it took.
timed() {
  local label=$1
  shift
  local start=$SECONDS
  "$@"
  echo "== ${label}: $((SECONDS - start)) s"
}
