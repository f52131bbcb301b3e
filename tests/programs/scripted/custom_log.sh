#!/bin/sh
# The screen_load and screen_exit triggers: each notes its word.
echo "$1" >> units.log
