def weigh(x, w, t):
    return t + x * w % 17
s = 0
for i in range(1, 10000001):
    if i % 3 == 0:
        s = weigh(i, 3, s)
    else:
        s = s + 1
print(s)
