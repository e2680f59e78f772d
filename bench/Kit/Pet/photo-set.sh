#!/usr/bin/env bash
# Builds the photo set that PhotoSetBench scores recognition and cut-outs on, from pinned Debian
# packages (never at run time, never into the source tree):
# - gcompris-qt-data: real photos of cats, a dog and many other animals (public domain, CC0 or CC-BY
#   and CC-BY-SA; each photo's author, source and licence are in the README beside it in the package,
#   copied next to the set as sources.txt);
# - tuxpaint-stamps-default (GPL-2): photo cut-outs of a dog, bears, a plush bear, sheep, a fox,
#   horses, rabbits and other furry animals, laid onto landscape photos of the first package, each
#   with its exact mask;
# - opencv-doc (Apache-2.0 and BSD-3-Clause, as Debian states for OpenCV, copied as
#   opencv-copyright.txt): photos of its tutorials and sample data: cats (one a backlit silhouette),
#   dogs (one dark and grey, one filling the frame), a squirrel, a baboon, a cow with her calf;
# - python3-skimage: the cat "chelsea" and a cup of coffee (CC0), an astronaut (NASA, public domain);
# - python3-scipy: a raccoon's face ("raccoon-procyon-lotor.jpg" of public-domain-image.com).
# The real cat and dog photos are also made dark, grey, small in a wide scene and partly hidden, as
# the hard cases of real imports, and two of each are put side by side; those pictures are marked
# as variants in the manifest.
# Searched without a further usable photo of a cat, a dog or an animal taken for one: the other
# activities of gcompris-qt-data (lang, memory, photo_hunter, categorization: drawings), pysiogame
# and tuxpaint-data (drawings), gimp-help-en, palapeli-data, python3-sklearn, mate-backgrounds,
# ukui-wallpapers and lomiri-wallpapers.
# Every picture belongs to one half, "a" or "b", with all the variants of its photo, so that rules
# can be chosen on one half and checked on the other.
# Usage: photo-set.sh BUILD_DIR [OUTPUT]  (BUILD_DIR holds bench/Kit/Pet/ResourceUnpack)
# The manifest OUTPUT/set.tsv lists: picture, expected species (cat, dog or none), mask or "-", kind,
# half.
set -euo pipefail
build=$(cd "${1:?usage: photo-set.sh BUILD_DIR [OUTPUT]}" && pwd)
out=${2:-$build/photo-set}
gcompris=gcompris-qt-data=3.1-2
stamps=tuxpaint-stamps-default=2022.06.04-1
opencv=opencv-doc=4.6.0+dfsg-12
skimage=python3-skimage=0.19.3-8
scipy=python3-scipy=1.10.1-2
cache=$out/cache
mkdir -p "$cache" "$out/photos" "$out/masks"
# Masks drawn for four of the photos, committed beside the test photos.
fixtures=$(cd "$(dirname "$0")/../../../tests/fixtures/Photos" && pwd)
cp "$fixtures/shepherd-mask.png" "$out/masks/animals-dog.png"
cp "$fixtures/cat-yarn-mask.png" "$out/masks/animals-cat.png"
cp "$fixtures/dog-closeup-mask.png" "$out/masks/opencv-dog-closeup.png"
cp "$fixtures/cat-lying-mask.png" "$out/masks/opencv-kitten-lying.png"
cd "$cache"
for p in $gcompris $stamps $opencv $skimage $scipy; do
    ls "${p%%=*}"_*.deb >/dev/null 2>&1 || apt-get download "$p"
done
[ -d gcompris ] || dpkg-deb -x gcompris-qt-data_*.deb gcompris
[ -d stamps ] || dpkg-deb -x tuxpaint-stamps-default_*.deb stamps
[ -d opencv ] || dpkg-deb -x opencv-doc_*.deb opencv
[ -d skimage ] || dpkg-deb -x python3-skimage_*.deb skimage
[ -d scipy ] || dpkg-deb -x python3-scipy_*.deb scipy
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
cp opencv/usr/share/doc/opencv-doc/copyright "$out/opencv-copyright.txt"
ocv=opencv/usr/share/doc/opencv-doc
skdata=skimage/usr/lib/python3/dist-packages/skimage/data

ff() { ffmpeg -loglevel error -nostdin -y "$@"; }
manifest=$out/set.tsv
: > "$manifest"
# The cat and dog photos are split by hand, three cats and about half the dogs a side; the other
# photos alternate. add() takes the half of the photo a picture was made from when one is given.
declare -A halves=([animals-cat]=a [skimage-chelsea]=a [opencv-cat-silhouette]=a [animals-dog]=a [opencv-dog-closeup]=a
    [stamp-dog]=a [resource-kitten]=b [opencv-kitten-box]=b [opencv-kitten-lying]=b [opencv-shepherd]=b [opencv-dog-dark]=b)
turn=0
half_of() {
    [ -n "${halves[$1]:-}" ] && return
    halves[$1]=$([ $((turn % 2)) = 0 ] && echo a || echo b)
    turn=$((turn + 1))
}
add() {   # picture, expected, mask, kind[, the photo it was made from]
    local source=${5:-$(basename "$1" .jpg)}
    half_of "$source"
    printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "${halves[$source]}" >> "$manifest"
}

# Real photos: every mammal and bird of the three activities; only cats and dogs are expected.
for f in $farm/*.webp $world/*.webp $erase/{alpaca,calf,camels,cheetah,flying_fox,giraffe,goat,horse,kitten,nubian_ibex,penguin,red_panda,squirrel}.webp \
    $erase/{gibbon,gorilla,gosling,long_nosed_monkey,macaque,meerkats,pika,rhinoceros}.webp; do
    name=$(basename "$(dirname "$f")")-$(basename "$f" .webp)
    case $name in animals-cat | resource-kitten) want=cat ;; animals-dog) want=dog ;; *) want=none ;; esac
    [ -f "$out/photos/$name.jpg" ] || ff -i "$f" -q:v 2 "$out/photos/$name.jpg"
    mask=-
    [ -f "$out/masks/$name.png" ] && mask=masks/$name.png
    add "photos/$name.jpg" $want $mask photo
done

# Photos of the other packages, cropped of the viewer's title and status bars where they show one.
html=$ocv/opencv4/html
cv() {
    [ -f "$out/photos/$1.jpg" ] || ff -i "$2" ${3:+-vf "$3"} -q:v 2 "$out/photos/$1.jpg"
    local mask=-
    [ -f "$out/masks/$1.png" ] && mask=masks/$1.png
    add "photos/$1.jpg" $4 $mask photo
}
cv opencv-kitten-box $html/cat_det.jpg "" cat
cv opencv-kitten-lying $html/Morphology_1_Tutorial_Original_Image.jpg "" cat
cv opencv-cat-silhouette $html/retinaInput.jpg "crop=iw:ih-90:0:90" cat
cv skimage-chelsea $skdata/chelsea.png "" cat
cv opencv-dog-closeup $ocv/examples/data/chicky_512.png "" dog
cv opencv-dog-dark $html/Histogram_Equalization_Original_Image.jpg "crop=iw:ih-24:0:24" dog
cv opencv-shepherd $html/Remap_Tutorial_Original_Image.jpg "crop=iw:ih-14:0:0" dog
cv opencv-squirrel $ocv/examples/data/squirrel_cls.jpg "" none
cv opencv-baboon $ocv/examples/data/baboon.jpg "" none
cv opencv-cow-calf $html/Laplace_Operator_Tutorial_Original_Image.jpg "crop=iw:ih-14:0:0" none
cv skimage-astronaut $skdata/astronaut.png "" none
cv skimage-coffee $skdata/coffee.png "" none
[ -f "$out/photos/scipy-raccoon.jpg" ] || bzip2 -dc scipy/usr/lib/python3/dist-packages/scipy/misc/face.dat |
    ff -f rawvideo -pix_fmt rgb24 -s 1024x768 -i - -q:v 2 "$out/photos/scipy-raccoon.jpg"
add photos/scipy-raccoon.jpg none - photo

# The hard cases of the real cat and dog photos (the silhouette and the dark dog are dark already).
scene=$scenes/windmill4.webp
width=$(ffprobe -v error -select_streams v:0 -show_entries stream=width -of csv=p=0 "$scene")
for name in animals-cat resource-kitten animals-dog opencv-kitten-box opencv-kitten-lying skimage-chelsea opencv-dog-closeup \
    opencv-shepherd opencv-cat-silhouette opencv-dog-dark; do
    want=$(case $name in *dog* | *shepherd*) echo dog ;; *) echo cat ;; esac)
    src=$out/photos/$name.jpg
    mask=-
    [ -f "$out/masks/$name.png" ] && mask=masks/$name.png
    case $name in opencv-cat-silhouette | opencv-dog-dark) ;; *)
        ff -i "$src" -vf "eq=brightness=-0.25:gamma=0.6" -q:v 2 "$out/photos/$name-dark.jpg"
        ff -i "$src" -vf "format=gray" -q:v 2 "$out/photos/$name-grey.jpg"
        add "photos/$name-dark.jpg" $want $mask variant $name
        add "photos/$name-grey.jpg" $want $mask variant $name
    esac
    # A sixth of the scene's width: the animal fills a few per cent of the frame.
    ff -i "$scene" -i "$src" -filter_complex "[1]scale=$((width / 6)):-2[s];[0][s]overlay=x=main_w*0.55:y=main_h*0.62" \
        -q:v 2 "$out/photos/$name-small.jpg"
    # A plain board over the left 40 %, as a mug or a chair hides part of a pet.
    ff -i "$src" -vf "drawbox=x=0:y=0:w=iw*0.4:h=ih:color=0x6b5a48:t=fill" -q:v 2 "$out/photos/$name-hidden.jpg"
    add "photos/$name-small.jpg" $want - variant $name
    add "photos/$name-hidden.jpg" $want - variant $name
done
# Two of a kind in one photo, side by side at the same height, from photos of the same half.
pair() {
    ff -i "$out/photos/$2.jpg" -i "$out/photos/$3.jpg" -filter_complex "[1][0]scale2ref=w=-2:h=ih[b][a];[a][b]hstack" \
        -q:v 2 "$out/photos/$1.jpg"
    add "photos/$1.jpg" $4 - variant $2
}
pair two-cats skimage-chelsea animals-cat cat
pair two-dogs opencv-shepherd opencv-dog-dark dog

# Photo cut-outs laid onto scenes, with their masks.
stampdir=stamps/usr/share/tuxpaint/stamps/animals/mammals
i=0
for s in dogs/dog bears/bear bears/european-bear bears/toys/edward_bear bovines/sheep bovines/sheep_lamb dogs/fox \
    equines/horse equines/donkey rabbit_little rodents/rabbit-2 rodents/rabbit cats/tiger cats/lion \
    badger ferret hedgehog pig wildboar aquatic/otter rodents/marmot rodents/squirrel rodents/capybara bovines/goat \
    cats/lion-2 apes/chimp; do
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
