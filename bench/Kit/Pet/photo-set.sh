#!/usr/bin/env bash
# Builds the photo set that PhotoSetBench scores recognition and cut-outs on, from two pinned Debian
# packages (never at run time, never into the source tree):
# - gcompris-qt-data: real photos of cats, a dog and many other animals (public domain, CC0 or CC-BY
#   and CC-BY-SA; each photo's author, source and licence are in the README beside it in the package,
#   copied next to the set as sources.txt);
# - tuxpaint-stamps-default (GPL-2): photo cut-outs of a dog, bears, a plush bear, sheep, a fox,
#   horses and rabbits, laid onto landscape photos of the first package, each with its exact mask.
# The three cat and dog photos are also made dark, grey, small in a wide scene and partly hidden,
# as the hard cases of real imports; those variants are marked as such in the manifest.
# Usage: photo-set.sh BUILD_DIR [OUTPUT]  (BUILD_DIR holds bench/Kit/Pet/ResourceUnpack)
# The manifest OUTPUT/set.tsv lists: picture, expected species (cat, dog or none), mask or "-", kind.
set -euo pipefail
build=$(cd "${1:?usage: photo-set.sh BUILD_DIR [OUTPUT]}" && pwd)
out=${2:-$build/photo-set}
gcompris=gcompris-qt-data=3.1-2
stamps=tuxpaint-stamps-default=2022.06.04-1
cache=$out/cache
mkdir -p "$cache" "$out/photos" "$out/masks"
# Masks drawn for two of the photos, committed beside their downscaled copies.
fixtures=$(cd "$(dirname "$0")/../../../tests/fixtures/Photos" && pwd)
cp "$fixtures/shepherd-mask.png" "$out/masks/animals-dog.png"
cp "$fixtures/cat-yarn-mask.png" "$out/masks/animals-cat.png"
cd "$cache"
for p in $gcompris $stamps; do
    ls "${p%%=*}"_*.deb >/dev/null 2>&1 || apt-get download "$p"
done
[ -d gcompris ] || dpkg-deb -x gcompris-qt-data_*.deb gcompris
[ -d stamps ] || dpkg-deb -x tuxpaint-stamps-default_*.deb stamps
rcc=gcompris/usr/share/gcompris-qt/rcc
[ -d unpacked ] || "$build/bench/Kit/Pet/ResourceUnpack" unpacked $rcc/erase.rcc $rcc/explore_farm_animals.rcc \
    $rcc/explore_world_animals.rcc $rcc/categorization.rcc
res=src/activities
farm=unpacked/explore_farm_animals/gcompris/$res/explore_farm_animals/resource/animals
world=unpacked/explore_world_animals/gcompris/$res/explore_world_animals/resource/animals
erase=unpacked/erase/gcompris/$res/erase/resource
scenes=unpacked/categorization/gcompris/$res/categorization/resource/images/renewable
cat $farm/README $world/README $erase/README $scenes/README > "$out/sources.txt"
cp stamps/usr/share/doc/tuxpaint-stamps-default/copyright "$out/stamps-copyright.txt"

ff() { ffmpeg -loglevel error -nostdin -y "$@"; }
manifest=$out/set.tsv
: > "$manifest"
add() { printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >> "$manifest"; }

# Real photos: every mammal and bird of the three activities; only cats and dogs are expected.
for f in $farm/*.webp $world/*.webp $erase/{alpaca,calf,camels,cheetah,flying_fox,giraffe,goat,horse,kitten,nubian_ibex,penguin,red_panda,squirrel}.webp; do
    name=$(basename "$(dirname "$f")")-$(basename "$f" .webp)
    case $name in animals-cat | resource-kitten) want=cat ;; animals-dog) want=dog ;; *) want=none ;; esac
    [ -f "$out/photos/$name.jpg" ] || ff -i "$f" -q:v 2 "$out/photos/$name.jpg"
    mask=-
    [ -f "$out/masks/$name.png" ] && mask=masks/$name.png
    add "photos/$name.jpg" $want $mask photo
done

# The hard cases of the three cat and dog photos.
scene=$scenes/windmill4.webp
for name in animals-cat resource-kitten animals-dog; do
    want=$([ $name = animals-dog ] && echo dog || echo cat)
    src=$out/photos/$name.jpg
    ff -i "$src" -vf "eq=brightness=-0.25:gamma=0.6" -q:v 2 "$out/photos/$name-dark.jpg"
    ff -i "$src" -vf "format=gray" -q:v 2 "$out/photos/$name-grey.jpg"
    # A sixth of the scene's width: the animal fills a few per cent of the frame.
    width=$(ffprobe -v error -select_streams v:0 -show_entries stream=width -of csv=p=0 "$scene")
    ff -i "$scene" -i "$src" -filter_complex "[1]scale=$((width / 6)):-2[s];[0][s]overlay=x=main_w*0.55:y=main_h*0.62" \
        -q:v 2 "$out/photos/$name-small.jpg"
    # A plain board over the left 40 %, as a mug or a chair hides part of a pet.
    ff -i "$src" -vf "drawbox=x=0:y=0:w=iw*0.4:h=ih:color=0x6b5a48:t=fill" -q:v 2 "$out/photos/$name-hidden.jpg"
    mask=-
    [ -f "$out/masks/$name.png" ] && mask=masks/$name.png
    add "photos/$name-dark.jpg" $want $mask variant
    add "photos/$name-grey.jpg" $want $mask variant
    add "photos/$name-small.jpg" $want - variant
    add "photos/$name-hidden.jpg" $want - variant
done

# Photo cut-outs laid onto scenes, with their masks.
stampdir=stamps/usr/share/tuxpaint/stamps/animals/mammals
i=0
for s in dogs/dog bears/bear bears/european-bear bears/toys/edward_bear bovines/sheep bovines/sheep_lamb dogs/fox \
    equines/horse equines/donkey rabbit_little rodents/rabbit-2 rodents/rabbit cats/tiger cats/lion; do
    backgrounds=($scenes/windmill4.webp $scenes/solar3.webp $scenes/dam2.webp $scenes/windmill8.webp)
    bg=${backgrounds[$((i % 4))]}
    i=$((i + 1))
    name=stamp-$(basename $s)
    want=$([ $s = dogs/dog ] && echo dog || echo none)
    # Half the scene's height, standing on its lower part.
    ff -i "$bg" -i "$stampdir/$s.png" -filter_complex \
        "[1][0]scale2ref=w=-1:h=main_h/2[s][b];[s]split[s1][s2];[s2]alphaextract[a];[b]split[b1][b2];[b2]drawbox=c=black:t=fill[k];[b1][s1]overlay=x=(main_w-overlay_w)/2:y=main_h*0.45[o];[k][a]overlay=x=(main_w-overlay_w)/2:y=main_h*0.45,format=gray[m]" \
        -map "[o]" -q:v 2 "$out/photos/$name.jpg" -map "[m]" "$out/masks/$name.png"
    add "photos/$name.jpg" $want "masks/$name.png" composite
done
echo "$(wc -l < "$manifest") pictures in $out"
