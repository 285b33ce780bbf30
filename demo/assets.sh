#!/usr/bin/env bash
# Makes every picture, sound and movie of the demo game from recipes, packs
# them into .pac archives in OUT and writes OUT/data/archive.dat.
#   demo/assets.sh OUT KUVPACK QIMWRITE
# Nothing is downloaded: pictures are drawn by ffmpeg's lavfi sources and
# FreeType (drawtext) with the Japanese font fontconfig finds, music and
# effects are ffmpeg audio expressions encoded to Ogg Vorbis, voices are
# espeak-ng's, the movie is MPEG-1. Every run gives the same bytes.
set -euo pipefail
out=$1 kuvpack=$2 qimwrite=$3
stage=$out/.demo-assets
rm -rf "$stage"
mkdir -p "$stage"/{bg,chara,system,bgm,se,voice,movie} "$out/data"

font=$(fc-match -f '%{file}' 'IPAGothic:lang=ja')
case $font in *ipag*|*japanese-gothic*) ;; *) echo "assets: no Japanese gothic font (fonts-ipafont-gothic)" >&2; exit 1 ;; esac
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
# One still picture from a lavfi graph; PNG written bit-exact.
still() { local graph=$1 file=$2; ff -f lavfi -i "$graph" -frames:v 1 -fflags +bitexact -flags +bitexact "$file"; }
# Recipes run side by side; the script fails when any of them fails.
jobs_started=()
job() { "$@" & jobs_started+=($!); }
text() { # text STRING SIZE COLOUR X Y: one drawtext step
  printf "drawtext=fontfile=%s:text='%s':fontsize=%s:fontcolor=%s:x=%s:y=%s" "$font" "$1" "$2" "$3" "$4" "$5"
}

# --- pictures -------------------------------------------------------------
# Title: an evening sky gradient, a mandelbrot-free plain hill, the name.
job still "gradients=s=1280x720:c0=0x1a2350:c1=0xe88a5a:x0=640:y0=0:x1=640:y1=720:n=2:seed=1:speed=0.00001,
drawbox=x=0:y=560:w=1280:h=160:color=0x2b3a2a:t=fill,
$(text 'ひかりの庭' 96 white '(w-tw)/2' 150),
$(text 'a kuvnovel demo' 32 0xf0e0d0 '(w-tw)/2' 270)" "$stage/bg/TITLE.png"
# Scene 1, a room: a warm wall, a window of sky, a floor.
job still "color=c=0xd8c8a8:s=1280x720,
drawbox=x=0:y=520:w=1280:h=200:color=0x8a6a48:t=fill,
drawbox=x=760:y=90:w=380:h=300:color=0x9ad0f0:t=fill,
drawbox=x=760:y=90:w=380:h=300:color=0x604830:t=12,
drawbox=x=944:y=90:w=12:h=300:color=0x604830:t=fill,
drawbox=x=760:y=234:w=380:h=12:color=0x604830:t=fill" "$stage/bg/ROOM.png"
# Scene 2, the garden at dusk: a gradient sky with a green ground.
job still "gradients=s=1280x720:c0=0x5070c0:c1=0xffd090:x0=0:y0=0:x1=0:y1=600:n=2:seed=2:speed=0.00001,
drawbox=x=0:y=470:w=1280:h=250:color=0x3d7a3a:t=fill,
drawbox=x=120:y=300:w=60:h=190:color=0x5a3a20:t=fill,
drawbox=x=1060:y=330:w=50:h=160:color=0x5a3a20:t=fill" "$stage/bg/GARDEN.png"
# Scene 3, the night: a field of stars (the first generation of a random
# life board) over a dark ground.
job still "life=s=1280x720:ratio=0.015:seed=3:mold=0:life_color=0xfff0c0:death_color=0x0a1030,
drawbox=x=0:y=560:w=1280:h=160:color=0x101a14:t=fill" "$stage/bg/NIGHT.png"

# The heroine: head, hair, eyes and a dress, with alpha around her.
head='lt(hypot(X-180,Y-140),78)'
hair='lt(hypot(X-180,Y-118),92)*lt(Y,150)+lt(hypot(X-180,Y-118),92)*gt(abs(X-180),62)*lt(Y,260)'
body='gt(Y,210)*lt(abs(X-180),46+(Y-210)*0.3)'
eye='lt(hypot(abs(X-180)-28,Y-150),9)'
job still "color=c=black:s=360x600,format=rgba,geq=
r='if($eye,40,if($hair,70,if($head,250,if($body,230,0))))':
g='if($eye,40,if($hair,50,if($head,222,if($body,120,0))))':
b='if($eye,60,if($hair,90,if($head,205,if($body,140,0))))':
a='255*gt($eye+$hair+$head+$body,0)'" "$stage/chara/HIKARI.png"

# Buttons: three rows of 240 x 48 (plain, under the mouse, pressed), drawn
# in one ffmpeg run, then made QIM images whose cell is one row.
buttons=(B_START 'はじめる' B_LOAD 'ロード' B_CONFIG '設定' B_END 'おわる' B_BACK 'もどる'
  B_SAVE 'セーブ' B_WINDOW 'ウィンドウ' B_FULL 'フルスクリーン' B_SLOW '文字 ゆっくり' B_FAST '文字 はやく'
  B_VOLUP '音量 +' B_VOLDOWN '音量 -' B_SLOT1 'スロット 1' B_SLOT2 'スロット 2' B_SLOT3 'スロット 3')
make_buttons() {
  local graph="" maps=() i name label
  for ((i = 0; i < ${#buttons[@]}; i += 2)); do
    name=${buttons[i]} label=${buttons[i + 1]}
    graph+="color=c=0x2a3f6a:s=240x48[${name}0];color=c=0x4f7fc0:s=240x48[${name}1];color=c=0xc08030:s=240x48[${name}2];"
    graph+="[${name}0][${name}1][${name}2]vstack=3,drawbox=x=0:y=0:w=240:h=144:color=0xffffff@0.6:t=2,"
    graph+="$(text "$label" 28 white '(w-tw)/2' 8),$(text "$label" 28 white '(w-tw)/2' 56),"
    graph+="$(text "$label" 28 white '(w-tw)/2' 104)[$name];"
    maps+=(-map "[$name]" -frames:v 1 -fflags +bitexact -flags +bitexact "$stage/$name.png")
  done
  ff -filter_complex "${graph%;}" "${maps[@]}"
  for ((i = 0; i < ${#buttons[@]}; i += 2)); do
    "$qimwrite" --cell 240,48 "$stage/${buttons[i]}.png" "$stage/system/${buttons[i]}.qim"
  done
}
job make_buttons
# The message window's buttons, 120 x 32 a row: menu entries with three
# rows, the auto and skip switches with six (off, then on).
small=(W_SAVE 'セーブ' W_LOAD 'ロード' W_LOG 'ログ' W_CONFIG '設定' W_AUTO 'オート' W_SKIP 'スキップ'
  W_JUMP 'ここへ')
make_small_buttons() {
  local graph="" maps=() i name label rows n
  for ((i = 0; i < ${#small[@]}; i += 2)); do
    name=${small[i]} label=${small[i + 1]} rows=3
    case $name in W_AUTO|W_SKIP) rows=6 ;; esac
    graph+="color=c=0x1a2448:s=120x32[${name}0];color=c=0x3f6fb0:s=120x32[${name}1];color=c=0xb07028:s=120x32[${name}2];"
    if ((rows == 6)); then
      graph+="color=c=0x8a3050:s=120x32[${name}3];color=c=0xc05070:s=120x32[${name}4];color=c=0xb07028:s=120x32[${name}5];"
    fi
    local ins=""
    for ((n = 0; n < rows; ++n)); do ins+="[${name}$n]"; done
    graph+="${ins}vstack=$rows"
    for ((n = 0; n < rows; ++n)); do graph+=",$(text "$label" 20 white '(w-tw)/2' $((n * 32 + 5)))"; done
    graph+="[$name];"
    maps+=(-map "[$name]" -frames:v 1 -fflags +bitexact -flags +bitexact "$stage/$name.png")
  done
  # The choice plate: plain and under the mouse, 600 x 64 each.
  graph+="color=c=0x203060@0.85:s=600x64[CHOICE0];color=c=0x6080d0@0.92:s=600x64[CHOICE1];"
  graph+="[CHOICE0][CHOICE1]vstack=2,format=rgba,drawbox=x=0:y=0:w=600:h=64:color=0xe0e8ff@0.9:t=2,"
  graph+="drawbox=x=0:y=64:w=600:h=2:color=0xe0e8ff@0.9:t=fill[CHOICE];"
  maps+=(-map "[CHOICE]" -frames:v 1 -fflags +bitexact -flags +bitexact "$stage/CHOICE.png")
  # The wait icon: four frames of a bobbing triangle, 24 x 24 each.
  graph+="color=c=black@0.0:s=96x24,format=rgba,geq=r=255:g=240:b=160:a='255*lt(abs(mod(X,24)-12)*2+(Y-4-2*abs(floor(X/24)-1.5)),14)*gt(Y,3+2*abs(floor(X/24)-1.5))'[ICON]"
  maps+=(-map "[ICON]" -frames:v 1 -fflags +bitexact -flags +bitexact "$stage/ICON.png")
  ff -filter_complex "$graph" "${maps[@]}"
  for ((i = 0; i < ${#small[@]}; i += 2)); do
    "$qimwrite" --cell 120,32 "$stage/${small[i]}.png" "$stage/system/${small[i]}.qim"
  done
  "$qimwrite" --cell 24,24 "$stage/ICON.png" "$stage/system/ICON.qim"
  "$qimwrite" --cell 600,64 "$stage/CHOICE.png" "$stage/system/CHOICE.qim"
}
job make_small_buttons
# The message window's frame and a page for the menus.
job still "color=c=0x101830@0.78:s=1200x200,format=rgba,drawbox=x=0:y=0:w=1200:h=200:color=0xc0d0ff@0.9:t=3" "$stage/system/WINDOW.png"
job still "color=c=0x0c1226@0.88:s=1280x720,format=rgba,
$(text 'セーブ / ロード' 40 white 60 40)" "$stage/system/SAVEPAGE.png"
job still "color=c=0x0c1226@0.9:s=1280x720,format=rgba,
$(text 'ログ' 40 white 60 40)" "$stage/system/LOGPAGE.png"
# The backlog's voice mark: a small speaker.
job still "color=c=black@0.0:s=28x28,format=rgba,drawbox=x=4:y=9:w=7:h=10:color=0xffe080:t=fill,
drawbox=x=11:y=5:w=4:h=18:color=0xffe080:t=fill,drawbox=x=18:y=7:w=2:h=14:color=0xffe080:t=fill,
drawbox=x=22:y=4:w=2:h=20:color=0xffe080:t=fill" "$stage/system/VOICEICON.png"
job still "color=c=0x0c1226@0.88:s=1280x720,format=rgba,
$(text '設定' 40 white 60 40),$(text '音量' 30 0xd0d8ff 120 150),$(text '文字の速さ' 30 0xd0d8ff 120 290),
$(text '画面' 30 0xd0d8ff 120 430)" "$stage/system/CONFIGPAGE.png"
job still "color=c=black:s=1280x720,
$(text 'おしまい' 80 white '(w-tw)/2' 300)" "$stage/bg/END.png"

# --- sounds ---------------------------------------------------------------
ogg() { local expr=$1 seconds=$2 file=$3
  ff -f lavfi -i "aevalsrc='$expr':s=22050:d=$seconds" -c:a libvorbis -q:a 2 -fflags +bitexact -flags +bitexact "$file"; }
note='pow(2,floor(mod(t*4,8))*(2/12))'
# Title music: a slow arpeggio over a drone. Scene music: a brighter one.
job ogg "0.18*sin(2*PI*220*$note*t)*exp(-3*mod(t,0.25))+0.06*sin(2*PI*110*t)" 8 "$stage/bgm/BGM_TITLE.ogg"
job ogg "0.16*sin(2*PI*330*pow(2,floor(mod(t*2,4))*(3/12))*t)*exp(-2*mod(t,0.5))+0.05*sin(2*PI*165*t)" 8 "$stage/bgm/BGM_DAY.ogg"
job ogg "0.12*sin(2*PI*196*pow(2,floor(mod(t,4))*(4/12))*t)*(0.6+0.4*sin(2*PI*0.5*t))" 8 "$stage/bgm/BGM_NIGHT.ogg"
job ogg "0.5*sin(2*PI*1400*t)*exp(-40*t)" 0.15 "$stage/se/SE_CLICK.ogg"
job ogg "0.3*sin(2*PI*900*t)*exp(-60*t)" 0.08 "$stage/se/SE_HOVER.ogg"
job ogg "0.4*(sin(2*PI*880*t)+sin(2*PI*1320*t))*exp(-5*t)" 1 "$stage/se/SE_CHIME.ogg"

# --- voices ---------------------------------------------------------------
voice() { espeak-ng -v ja -s 160 -p 70 -w "$stage/voice/$1.wav" "$2"; }
voice V_HK001 'おはよう。きょうは いい てんきだね。'
voice V_HK002 'にわに いってみようか。'
voice V_HK003 'ほら、ひかりが きれい。'
voice V_HK004 'また あした あおうね。'

# --- the movie ------------------------------------------------------------
job ff -f lavfi -i "life=s=320x180:mold=10:r=25:ratio=0.1:seed=7:death_color=#182040:life_color=#90d0ff,scale=640:360:flags=neighbor,
$(text 'ひかりの庭' 48 white '(w-tw)/2' 150)" \
  -f lavfi -i "aevalsrc='0.2*sin(2*PI*(330+110*floor(mod(t*4,4)))*t)*exp(-4*mod(t,0.25))':s=44100:d=3" \
  -t 3 -c:v mpeg1video -q:v 8 -c:a mp2 -b:a 96k -fflags +bitexact -flags +bitexact -threads 1 "$stage/movie/OP.mpg"

for pid in "${jobs_started[@]}"; do wait "$pid"; done

# --- archives -------------------------------------------------------------
list=()
for pac in bg chara system bgm se voice movie; do
  "$kuvpack" "$out/$pac.pac" --dir "$stage/$pac"
  list+=("$pac")
done
(IFS='|'; printf '%s\r\n' "${list[*]}") > "$out/data/archive.dat"
rm -rf "$stage"
