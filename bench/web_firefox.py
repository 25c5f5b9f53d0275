#!/usr/bin/env python3
"""The web player in headless Firefox (firefox-esr), driven over Marionette: the page loads,
an unpaced run gives the frame at 5 s (compared with the native program's when --quirn is
given), then the show plays for a few seconds and a screenshot is taken.
  bench/web_firefox.py WEB_DIR [--quirn build/quirn] [--screenshot FILE]"""
import argparse, base64, sys, os, json, socket, subprocess, tempfile, time, shutil
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'tests', 'web'))
from chromium import StaticServer
parser = argparse.ArgumentParser()
parser.add_argument('web')
parser.add_argument('--quirn')
parser.add_argument('--screenshot')
options = parser.parse_args()
srv=StaticServer(options.web)
prof=tempfile.mkdtemp(prefix='quirn-ff-')
open(os.path.join(prof,'user.js'),'w').write('user_pref("marionette.port", 28311);\nuser_pref("media.autoplay.default", 0);\n')
p=subprocess.Popen(['firefox-esr','--headless','--marionette','--no-remote','--profile',prof,'about:blank'],stdout=subprocess.DEVNULL,stderr=subprocess.PIPE)
def recv(s):
    buf=b''
    while b':' not in buf: buf+=s.recv(1)
    n,rest=buf.split(b':',1); n=int(n)
    while len(rest)<n: rest+=s.recv(n-len(rest))
    return json.loads(rest)
mid=0
def cmd(s,name,params):
    global mid; mid+=1
    d=json.dumps([0,mid,name,params]).encode(); s.sendall(str(len(d)).encode()+b':'+d)
    while True:
        r=recv(s)
        if r[1]==mid: 
            if r[2]: raise Exception(r[2])
            return r[3]
try:
    for i in range(100):
        try: s=socket.create_connection(('127.0.0.1',28311)); break
        except OSError: time.sleep(0.2)
    recv(s)
    print('Firefox', cmd(s,'WebDriver:NewSession',{})['capabilities']['browserVersion'])
    cmd(s,'WebDriver:SetTimeouts',{'script':120000})
    cmd(s,'WebDriver:Navigate',{'url':srv.url+'index.html'})
    r=cmd(s,'WebDriver:ExecuteAsyncScript',{'script':'''const done = arguments[arguments.length-1];
      const wait = () => window.quirn && window.quirn.loadMs !== undefined ? go() : setTimeout(wait, 50);
      const go = () => window.quirn.TestRun({fromPart: 0, timesPs: [5e12], audioUntilPs: 0}).then(r => done({loadMs: window.quirn.loadMs, n: r.frames[0].number, w: r.frames[0].width, rgb: r.frames[0].rgb}), e => done({error: String(e)}));
      wait();''','args':[]})
    r=r['value']
    print('load', r.get('loadMs'), 'frame', r.get('n'), r.get('w'), r.get('error'))
    if options.quirn:
        import web_exactness_test as oracle
        frames = tempfile.mkdtemp(prefix='quirn-ff-frames-')
        subprocess.run([options.quirn, '--headless', '--frames', frames, '--at', '5', '--until', '5.1'], check=True)
        _, _, native = oracle.read_png_rgb(os.path.join(frames, 'at-5.000.png'))
        shutil.rmtree(frames, ignore_errors=True)
        print('frame at 5 s identical to the native one:', base64.b64decode(r.get('rgb', '')) == native)
    # real playback with sound
    cmd(s,'WebDriver:ExecuteScript',{'script':"document.getElementById('start').click()",'args':[]})
    time.sleep(6)
    r=cmd(s,'WebDriver:ExecuteScript',{'script':"const p = window.quirn.player; const c = document.getElementById('canvas'), sc = document.getElementById('screen'); return {css: c.style.width + 'x' + c.style.height, box: c.getBoundingClientRect().width + 'x' + c.getBoundingClientRect().height, scr: sc.clientWidth + 'x' + sc.clientHeight,now: p.NowPs()/1e12, sound: !!p.sound, rate: p.sound ? p.sound.context.sampleRate : 0, under: p.sound && p.sound.report ? p.sound.report.underruns : -1, drawn: p.stats.framesDrawn, status: document.getElementById('status').textContent};",'args':[]})
    print('playing:', r['value'])
    shot=cmd(s,'WebDriver:TakeScreenshot',{'full':False})
    if options.screenshot:
        open(options.screenshot, 'wb').write(base64.b64decode(shot['value'] if isinstance(shot, dict) else shot))
finally:
    p.terminate(); p.wait(); srv.close(); shutil.rmtree(prof, ignore_errors=True)
