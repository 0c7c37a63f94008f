// The tour's text outputs: steps.tsv for programs, index.html for people.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "TourInternal.h"

namespace demo {
namespace tour {

namespace fs = std::filesystem;

namespace {

// Turns what the tour has recorded into frames.tsv, steps.tsv and index.html, reading the frame,
// step, contact sheet and animation members, so both writers belong after the last step has run.
// Frame numbers are 1-based and run through the whole tour, so frame n is entry n - 1 of m_frames
// and of the page's FRAMES array. The script below depends on the markup that WriteReport emits:
// it finds controls by class name, takes each step's range from data-first and data-last, and
// builds picture names such as frames/frame_00007.png itself. Both writers return false with a
// message in pError on failure.
const char kPageScript[] = R"JS(
// Each step's player: play/pause, loop, a scrub bar; frames shown for as long as they lasted in the tour.
const players = [];
let active = null;
function frameSrc(n) { return 'frames/frame_' + String(n).padStart(5, '0') + '.png'; }
class Player {
  constructor(section) {
    this.section = section;
    this.first = +section.dataset.first;
    this.last = +section.dataset.last;
    this.img = section.querySelector('img.frame');
    this.button = section.querySelector('button.play');
    this.loop = section.querySelector('input.loop');
    this.range = section.querySelector('input.scrub');
    this.info = section.querySelector('.info');
    this.n = 0;
    this.timer = null;
    this.button.addEventListener('click', () => { this.activate(); this.toggle(); });
    this.img.addEventListener('click', () => { this.activate(); this.toggle(); });
    this.range.addEventListener('input', () => { this.activate(); this.pause(); this.show(+this.range.value); });
    this.setState('poster');
  }
  activate() { active = this; }
  setState(state) { this.section.dataset.state = state; }
  show(n) {
    n = Math.max(this.first, Math.min(this.last, n));
    this.n = n;
    this.img.src = frameSrc(n);
    this.range.value = n;
    this.section.dataset.frame = n;
    const f = FRAMES[n - 1], t0 = FRAMES[this.first - 1][0];
    this.info.textContent = 'frame ' + (n - this.first + 1) + ' of ' + (this.last - this.first + 1) + ' \u00b7 ' +
        ((f[0] - t0) / 1000).toFixed(2) + ' s' + (f[1] > 40 ? ' \u00b7 this frame lasts ' + f[1] + ' ms' : '');
    if (n < this.last) new Image().src = frameSrc(n + 1);  // the next one ready in time
  }
  toggle() { if (this.timer !== null) this.pause(); else this.play(); }
  play() {
    for (const p of players) if (p !== this) p.pause();
    if (this.n === 0 || this.n >= this.last) this.show(this.first);
    this.button.textContent = 'Pause';
    this.setState('playing');
    this.schedule();
  }
  schedule() {
    this.timer = setTimeout(() => {
      if (this.n < this.last) { this.show(this.n + 1); this.schedule(); }
      else if (this.loop.checked) { this.show(this.first); this.schedule(); }
      else { this.timer = null; this.button.textContent = 'Play'; this.setState('stopped'); }
    }, FRAMES[this.n - 1][1]);
  }
  pause() {
    if (this.timer === null) return;
    clearTimeout(this.timer);
    this.timer = null;
    this.button.textContent = 'Play';
    this.setState('paused');
  }
  step(d) { this.pause(); this.show((this.n || this.first) + d); this.setState('paused'); }
}
for (const s of document.querySelectorAll('section.step')) players.push(new Player(s));
active = players[0] || null;
document.addEventListener('keydown', (e) => {
  if (!active || e.target.tagName === 'INPUT' && e.target.type !== 'range' && e.target.type !== 'checkbox') return;
  if (e.key === 'ArrowRight') { active.step(1); e.preventDefault(); }
  else if (e.key === 'ArrowLeft') { active.step(-1); e.preventDefault(); }
  else if (e.key === ' ') { active.toggle(); e.preventDefault(); }
});
)JS";

}  // namespace

// frames.tsv: every frame written, with its step and its time, so that a player
// (the page, the animated picture) shows each for as long as it lasted.
bool CTour::WriteFrameTable(std::string* pError) {
    std::ofstream tsv(fs::path(m_o.outDir) / "frames.tsv");
    tsv << "frame\tstep\tstart_ms\tms\thold\n";
    for (size_t i = 0; i < m_frames.size(); ++i) {
        // f.step indexes the full m_steps, including steps that were not selected, so that vector
        // must not be compacted or reordered once frames are recorded.
        const FrameRecord& f = m_frames[i];
        // Start and length are rounded to milliseconds separately, so rounding errors do not add
        // up in the starts. Three frames of 1/30 s from time 0 are listed as 33 ms each, yet the
        // fourth starts at 100, not 99.
        tsv << (i + 1) << '\t' << m_steps[f.step].name << '\t' << std::lround(f.dStart * 1000.0) << '\t'
            << std::lround(f.dSeconds * 1000.0) << '\t' << (f.bHold ? 1 : 0) << '\n';
    }
    // A failed open leaves the stream in a failed state and the inserts above then do nothing, so
    // this one test covers the open as well.
    if (!tsv) {
        *pError = "cannot write frames.tsv";
        return false;
    }
    return true;
}

bool CTour::WriteReport(std::string* pError) {
    // steps.tsv: one line per step that was written.
    {
        // The inner scope closes steps.tsv before index.html is opened.
        std::ofstream tsv(fs::path(m_o.outDir) / "steps.tsv");
        // The column order here has to match the order of the inserts in the loop below.
        tsv << "index\tname\tfirst\tlast\tkey\teye\ttarget\tdistance\tfacts\tcaption\n";
        for (const StepRecord& s : m_steps) {
            if (!s.bSelected) continue;
            tsv << s.index << '\t' << s.name << '\t' << s.firstFrame << '\t' << s.lastFrame << '\t' << s.keyFrame << '\t'
                << Format("%g,%g,%g", s.eye[0], s.eye[1], s.eye[2]) << '\t'
                << Format("%g,%g,%g", s.target[0], s.target[1], s.target[2]) << '\t' << Format("%g", s.distance) << '\t';
            // Facts become one field of name=value pairs, as in "landmark=red sphere;point=1,2,3";
            // a step without facts leaves the field empty. Nothing is escaped, so a value may hold
            // commas but no semicolon, tab or line break.
            for (size_t i = 0; i < s.facts.size(); ++i) tsv << (i ? ";" : "") << s.facts[i].first << '=' << s.facts[i].second;
            // The caption is written raw here, while the page passes it through Html, so caption
            // text must stay on one line and contain no tab.
            tsv << '\t' << s.caption << '\n';
        }
        if (!tsv) {
            *pError = "cannot write steps.tsv";
            // Leaving here means index.html is not touched when steps.tsv fails.
            return false;
        }
    }
    std::ofstream html(fs::path(m_o.outDir) / "index.html");
    // m_webp may be null, so it is tested before FrameCount; an animation without frames is left
    // out of the page too.
    const bool bWebp = m_webp && m_webp->FrameCount() > 0;
    html << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Vantor tour</title>\n"
            "<style>body{font-family:sans-serif;background:#1e2128;color:#e4e4e4;max-width:"
         << (std::max<LONG>(m_h.Width(), 640) + 80)
         << "px;margin:auto;padding:1em}img{display:block;max-width:100%;height:auto}"
            "section{margin:2.5em 0}h2{margin-bottom:.3em}p{line-height:1.45}.cam,.info{font-family:monospace;"
            "color:#9fc4ff;font-size:90%}a{color:#9fc4ff}img.frame{cursor:pointer}"
            ".controls{display:flex;gap:.8em;align-items:center;margin:.4em 0}.controls input.scrub{flex:1}"
            "button{font:inherit;min-width:5em}.sheet{position:relative}.sheet a{position:absolute;display:block}"
            ".sheet a:hover{outline:2px solid #ffd95a}</style></head><body>\n"
            "<h1>Vantor tour</h1>\n<p>Vantor is a camera-navigation component for host 3D viewers. Here the "
            "reference host renders its built-in scene and forwards scripted input to the component, as a person "
            "driving the viewer would. Each frame below is one redraw of the host, shown for as long as it lasted in "
            "the tour (1/30 s; 1/10 s in the second half of the last step). Play a step with its button or by "
            "clicking its picture; drag the bar to scrub; the left and right arrow keys step one frame, space plays "
            "and pauses the step last used.</p>\n";
    if (bWebp)
        html << "<p><img src=\"tour.webp\" width=\"" << m_webp->Width() << "\" height=\"" << m_webp->Height()
             << "\" alt=\"the whole tour, animated\"></p>\n<p class=\"cam\">The whole tour, "
             << Format("%.1f", kWebpSpeedUp) << " times faster (tour.webp).</p>\n";
    // The contact sheet, each cell a link to its step.
    if (m_nSheetWidth > 0) {
        // This branch needs a sheet width above zero, which is also the divisor for the cell
        // positions below.
        html << "<h2>Contact sheet</h2>\n<div class=\"sheet\"><img src=\"contact-sheet.png\" width=\"" << m_nSheetWidth
             << "\" height=\"" << m_nSheetHeight << "\" alt=\"contact sheet: the key frame of each step\">\n";
        for (const SheetCell& c : m_sheetCells) {
            // The link target is the step's name, which must equal the id given to its section
            // further down. It goes into href and id unescaped, so step names have to stay plain,
            // like "zoom-window".
            html << "<a href=\"#" << c.name << "\" title=\"" << Html(c.name) << "\" style=\""
                 << Format("left:%.3f%%;top:%.3f%%;width:%.3f%%;height:%.3f%%", 100.0 * c.x / m_nSheetWidth,
                           100.0 * c.y / m_nSheetHeight, 100.0 * c.w / m_nSheetWidth, 100.0 * c.h / m_nSheetHeight)
                 << "\"></a>\n";
        }
        html << "</div>\n";
    }
    for (const StepRecord& s : m_steps) {
        // A selected step that wrote no frame has a negative lastFrame; it keeps its line in
        // steps.tsv but gets no player, which would have nothing to show.
        if (!s.bSelected || s.lastFrame < 0) continue;
        const bool bKeyPicture = !s.key.pixels.empty();
        // The poster is the step's key picture if one was kept, otherwise its last frame.
        const std::string poster = bKeyPicture ? "keys/" + s.name + ".png" : "frames/" + FrameName(s.lastFrame);
        // The scrub bar starts at the key frame, or at the last frame when keyFrame is not
        // positive. That only positions the bar: the player's own frame number stays 0 until
        // something is shown, so the first Play starts at data-first rather than at the bar's
        // position.
        html << "<section class=\"step\" id=\"" << s.name << "\" data-first=\"" << s.firstFrame << "\" data-last=\""
             << s.lastFrame << "\"><h2>" << s.index << ". " << Html(s.title) << "</h2>\n<p>" << Html(s.caption)
             << "</p>\n<img class=\"frame\" src=\"" << poster << "\" width=\"" << m_h.Width() << "\" height=\""
             << m_h.Height() << "\" alt=\"" << Html(s.title) << "\">\n"
             << "<div class=\"controls\"><button class=\"play\" type=\"button\">Play</button>"
                "<label><input class=\"loop\" type=\"checkbox\"> loop</label>"
                "<input class=\"scrub\" type=\"range\" min=\""
             << s.firstFrame << "\" max=\"" << s.lastFrame << "\" value=\"" << (s.keyFrame > 0 ? s.keyFrame : s.lastFrame)
             << "\" aria-label=\"frame\"><span class=\"info\">" << (s.lastFrame - s.firstFrame + 1)
             << " frames</span></div>\n<p class=\"cam\">"
             << Format("frames %d to %d &middot; eye %s &middot; target %s &middot; distance %g", s.firstFrame, s.lastFrame,
                       Vec3Text(s.eye).c_str(), Vec3Text(s.target).c_str(), s.distance)
             << "</p></section>\n";
    }
    // The frames' times, in the page itself: a page opened from a file cannot read frames.tsv.
    html << "<script>\n// [start ms, length ms] of every frame\nconst FRAMES = [";
    // All frames go in, not just one step's, because the script looks up FRAMES[n - 1] by
    // tour-wide number. The rounding matches frames.tsv, and a line break before every twelfth
    // entry keeps the lines short.
    for (size_t i = 0; i < m_frames.size(); ++i)
        html << (i ? "," : "") << (i % 12 == 0 ? "\n" : "") << '[' << std::lround(m_frames[i].dStart * 1000.0) << ','
             << std::lround(m_frames[i].dSeconds * 1000.0) << ']';
    // The script runs as soon as it is parsed and creates a player for each section it finds, so
    // it has to follow all the sections. During play each timeout lasts as long as the frame on
    // show, so a 1/10 s frame waits 100 ms before the next one; a null timer means the player is
    // not running.
    html << "];\n" << kPageScript << "</script>\n</body></html>\n";
    if (!html) {
        *pError = "cannot write index.html";
        return false;
    }
    return true;
}

}  // namespace tour
}  // namespace demo
