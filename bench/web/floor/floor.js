// The floor: the same controls in plain HTML, rolling as the program does.
let seed = 0, rollsLeft = 0, timer = 0;
const face = () => {
  seed = (Math.imul(seed, 134775813) + 1) >>> 0;
  return String(Math.floor(seed * 6 / 2 ** 32) + 1);
};
const show = (box, text) => { if (box.value !== text) box.value = text; };
const die1 = document.getElementById("Die1"), die2 = document.getElementById("Die2");
document.getElementById("Form1").addEventListener("submit", event => {
  event.preventDefault();
  if (!timer) timer = setInterval(() => {
    if (rollsLeft < 0) { clearInterval(timer); timer = 0; return; }
    show(die1, face()); show(die2, face()); rollsLeft--;
  }, 100);
  rollsLeft = 20;
});
die1.focus();
die1.select();
document.documentElement.dataset.ready = "1";
