#!/bin/sh
# Runs a test program on a virtual X display. A missing xvfb-run is a failure,
# never a skip: the GL tests would otherwise pass without running.
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run is missing: install the xvfb and xauth packages (make deps)" >&2
    exit 1
fi
# PELLMORA_XVFB_SCREEN: the screen's size and depth, 1280x1024x24 unless given.
exec xvfb-run -a -s "-screen 0 ${PELLMORA_XVFB_SCREEN:-1280x1024x24}" env QT_QPA_PLATFORM=xcb "$@"
