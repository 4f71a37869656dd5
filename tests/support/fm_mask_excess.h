#pragma once
// The FM emission-mask check of a stereo pair, as a numpy program: the channels (n samples at
// `rate`) interpolated fourfold, combined with the 38 kHz subcarrier, interpolated fourfold again,
// modulated at 75 kHz per 65,536 and cut into Gaussian 256-point transforms every 8 samples over
// the middle half; excess(l, r) gives each window's largest mask excess (amplitude over the
// allowed level; above 1: outside the mask).
#include <sstream>
#include <string>

namespace fmmask {

inline std::string excess_program(int n, double rate) {
    std::ostringstream py;
    py.precision(9);
    py << "import numpy as np\nN=" << n << "\nr=" << rate << "\nK=4*r\nF=16*r\n";
    py << "def up(x,m):\n X=np.fft.rfft(x)\n n=len(x)\n Y=np.zeros(m*n//2+1,complex)\n Y[:n//2]=X[:n//2]\n"
          " return np.fft.irfft(Y,m*n)*m\n"
          "s=np.sin(2*np.pi*38000*np.arange(4*N)/K)\n"
          "j=np.arange(256)\nw=np.exp(-0.5*((883199.94/K)*(j-127.5)/127.5)**2)\nS=w.sum()\n"
          "def att(P):\n f=P/1000\n"
          " if P<=74000: return -100\n"
          " if P<=107499.99: d=(f-74)*15/33.5\n"
          " elif P<=123999.99: d=((f-107.5)/16.5+1)*15\n"
          " elif P<=152500: d=(f-124)*10/28.5+30\n"
          " elif P<=169999.98: d=40\n"
          " else: return -100\n"
          " return d if d>=15 else -100\n"
          "W=np.array([1/(10**((0-att(abs(K*k/64-K)))/20)*S/2)**2 for k in range(128)])\n"
          "def excess(l,rr):\n"
          " L=up(l,4)\n R=up(rr,4)\n c=up(L+R+(L-R)*s,4)\n"
          " ph=2*np.pi*np.concatenate([[0],np.cumsum(0.25-c*75000/65536/F)[:-1]])\n m=np.sin(ph)\n"
          " e=[]\n for st in range(4*N,12*N-256+1,8):\n"
          "  X=np.fft.rfft(m[st:st+256]*w)[:128]\n  e.append(np.sqrt(np.max(np.abs(X)**2*W)))\n"
          " return np.array(e)\n";
    return py.str();
}

}  // namespace fmmask
