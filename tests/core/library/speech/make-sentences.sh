#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the spoken sentences of the speech test: one line of sentences.txt each, said by flite's
# "slt" voice (16 kHz, 16-bit mono), with the silence before the first word and all but 0.1 s
# of the silence after the last cut away, so each clip starts at once. Needs flite and sox.
# The WAV files are kept in the tree so the test hears the same audio everywhere.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
n=1
while IFS= read -r line; do
    flite -voice slt -t "$line" -o "raw-$n.wav"
    sox "raw-$n.wav" "sentence-$n.wav" silence 1 0.005 1% reverse silence 1 0.005 1% pad 0.1 reverse
    rm -f "raw-$n.wav"
    n=$((n + 1))
done < sentences.txt
