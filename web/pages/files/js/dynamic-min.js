(function(){var s=document.getElementById("status");if(!s)return;var p=window.orlavexPrefix||"/",n=0;
function show(t,c){s.textContent=t;s.className="status "+c;}
function poll(){var x=new XMLHttpRequest();x.open("GET",p+"update-1/",true);x.responseType="arraybuffer";
x.onload=function(){n++;show("Connected: "+n+" updates received","ok");setTimeout(poll,500);};
x.onerror=function(){show("No connection to the processor","error");setTimeout(poll,2000);};x.send();}
poll();})();
