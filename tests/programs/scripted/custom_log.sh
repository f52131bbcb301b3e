#!/bin/sh
# The commands of the triggers: each notes its words.
echo "$@" >> units.log
