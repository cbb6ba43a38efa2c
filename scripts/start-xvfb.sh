# Sourced: starts a virtual display on a free number, exports DISPLAY and sets
# VELLUMOR_XVFB_PID. The caller ends it.
vellumor_display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$vellumor_display_file" >/dev/null 2>&1 &
VELLUMOR_XVFB_PID=$!
for _ in $(seq 100); do
    [ -s "$vellumor_display_file" ] && break
    sleep 0.05
done
export DISPLAY=":$(head -n1 "$vellumor_display_file")"
rm -f "$vellumor_display_file"
