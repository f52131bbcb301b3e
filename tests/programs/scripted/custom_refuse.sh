#!/bin/sh
# The after_accept trigger: the first value refused, later ones taken.
[ -e refused ] && exit 0
: > refused
exit 1
