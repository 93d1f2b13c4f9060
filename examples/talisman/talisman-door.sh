#!/bin/sh
# Started by Talisman with the node number as $1. talisman.cfg line 1 names
# the node's door.sys in Talisman's temp folder, with %NODE% for the node.
cd /srv/gabline || exit 1
exec /usr/local/bin/gabline /srv/gabline/talisman.cfg /FD "/NODE:$1"
