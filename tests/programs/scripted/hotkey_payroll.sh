#!/bin/sh
# The payroll command of the hot key menu case: where it ran, and a line
# of output for the command window.
pwd >> ../ran.txt
echo "payroll run"
