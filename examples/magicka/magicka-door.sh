#!/bin/sh
# Started by Magicka with the node number as $1 (and, for a socket door, the
# socket as $2). magicka.cfg line 1 names MagickaBBS/node%NODE%/door.sys.
cd /srv/gabline || exit 1
exec /usr/local/bin/gabline /srv/gabline/magicka.cfg /FD "/NODE:$1"
